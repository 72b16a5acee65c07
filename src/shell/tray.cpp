#include "shell/tray.h"

#include "engine/host_action.h"
#include "engine/preset_store.h"
#include "meeting/question_radar.h"
#include "panels/hotkey_manager.h"
#include "runner/action_runner.h"
#include "runner/interface_hooks.h"
#include "ui/desktop_offers.h"
#include "ui/panel_labels.h"

#include <cmath>

#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionMenuItem>
#include <QSystemTrayIcon>

namespace larkspan {

namespace {

// Wide enough for every fixed item of the menu; a message's label or a status line longer than
// this is cut with "…" and shows whole in its tooltip.
constexpr int entryWidth = 320;

// The tray menu's drawing: an entry's text is cut with "…" at entryWidth when it is drawn and
// measured, while the entry keeps its whole text, which the accessibility bus and the desktop's
// own rendering of an exported menu read. The overflow of a long list of messages scrolls where
// it is taller than the screen, instead of adding columns that run off it.
class TrayMenuStyle : public QProxyStyle {
public:
    explicit TrayMenuStyle(bool scrolls)
        : scrolls_(scrolls)
    {
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
        QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_Menu_Scrollable && scrolls_)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
        const QWidget* widget) const override
    {
        QSize capped = size;
        if (type == CT_MenuItem)
            capped.setWidth(qMin(size.width(), entryWidth));
        return QProxyStyle::sizeFromContents(type, option, capped, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || !item) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionMenuItem cut = *item;
        // The key hint after the tab keeps its own column.
        const qsizetype tab = cut.text.indexOf(u'\t');
        const QString label = tab < 0 ? cut.text : cut.text.left(tab);
        cut.text = option->fontMetrics.elidedText(label, Qt::ElideRight, entryWidth)
            + (tab < 0 ? QString() : cut.text.mid(tab));
        QProxyStyle::drawControl(element, &cut, painter, widget);
    }

private:
    bool scrolls_;
};

QStyle* trayMenuStyle(bool scrolls)
{
    static QPointer<QStyle> styles[2];
    QPointer<QStyle>& style = styles[scrolls ? 1 : 0];
    if (!style) {
        style = new TrayMenuStyle(scrolls);
        style->setParent(qApp);
    }
    return style;
}

// Where the screen is scaled by a fraction (1.5 at 144 dpi), its size in Qt's units is rounded: a
// 1024-pixel-wide screen is 683 units, 1024.5 pixels. A menu placed against that edge ends a
// pixel past the screen. Kept one unit inside the screen's right and bottom edges as it shows,
// it ends on the screen.
class ScreenEdgeKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu || event->type() != QEvent::Show)
            return false;
        QScreen* screen = menu->screen();
        const qreal ratio = menu->devicePixelRatioF();
        if (!screen || ratio == std::floor(ratio))
            return false;
        const QRect edge = screen->geometry().adjusted(0, 0, -1, -1);
        QPoint at = menu->pos();
        at.rx() -= std::max(0, menu->geometry().right() - edge.right());
        at.ry() -= std::max(0, menu->geometry().bottom() - edge.bottom());
        if (at != menu->pos())
            menu->move(at);
        return false;
    }
};

void keepInsideFractionalScreen(QMenu* menu)
{
    static QPointer<ScreenEdgeKeeper> keeper;
    if (!keeper) {
        keeper = new ScreenEdgeKeeper;
        keeper->setParent(qApp);
    }
    menu->installEventFilter(keeper);
}

// The screen the menu opens on: the tray icon's, else the pointer's.
QScreen* menuScreen(const QSystemTrayIcon& icon)
{
    const QRect at = icon.geometry();
    QScreen* screen = at.isValid() ? QGuiApplication::screenAt(at.center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

QString noTrayLogLine(bool globalHotkeys)
{
    if (globalHotkeys)
        return QStringLiteral("no system tray — use the hotkeys, larkspan: links or the command line");
    return QStringLiteral(
               "no system tray and no global hotkeys — use larkspan: links or the command line; bind ")
        + desktopCommand::panel + QStringLiteral(" and ") + desktopCommand::ask
        + QStringLiteral(" in your desktop's keyboard settings");
}

Tray::Tray(ActionRunner& runner, QuestionRadar& radar, InterfaceHooks& interface, TrayActions actions,
    std::function<QDateTime()> now, QObject* parent)
    : QObject(parent)
    , runner_(runner)
    , radar_(radar)
    , interface_(interface)
    , actions_(std::move(actions))
    , now_(std::move(now))
    , menu_(new QMenu)
    , icon_(new QSystemTrayIcon(this))
{
    icon_->setContextMenu(menu_);
    menu_->setToolTipsVisible(true);
    menu_->setStyle(trayMenuStyle(false));
    keepInsideFractionalScreen(menu_);
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        rebuildMenu();
        runner_.refreshPlatformStatus();
    });
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && menu_)
            menu_->popup(QCursor::pos());
    });

    for (auto signal : { &ActionRunner::platformStatusChanged, &ActionRunner::axTrustedChanged,
             &ActionRunner::lastStatusChanged, &ActionRunner::lastStatusAtChanged,
             &ActionRunner::availableUpdateChanged })
        connect(&runner_, signal, this, &Tray::rebuildIfOpen);
    connect(&runner_.store(), &PresetStore::presetsChanged, this, &Tray::rebuildIfOpen);
    connect(&runner_.store(), &PresetStore::settingsChanged, this, &Tray::rebuildIfOpen);
    connect(&runner_, &ActionRunner::justSucceededChanged, this, &Tray::updateIcon);
    connect(&radar_, &QuestionRadar::questionsChanged, this, &Tray::updateIcon);

    form_ = TrayIconForm::of(runner_.justSucceeded(), int(radar_.unanswered().size()));
    icon_->setIcon(trayIcon(form_));
    icon_->setToolTip(form_.toolTip());
    rebuildMenu();
}

Tray::~Tray()
{
    delete menu_;
}

QMenu& Tray::menu() const
{
    return *menu_;
}

void Tray::updateIcon()
{
    const TrayIconForm form = TrayIconForm::of(runner_.justSucceeded(), int(radar_.unanswered().size()));
    if (form == form_)
        return;
    form_ = form;
    icon_->setIcon(trayIcon(form_));
    icon_->setToolTip(form_.toolTip());
}

void Tray::rebuildIfOpen()
{
    if (menu_ && menu_->isVisible())
        rebuildMenu();
}

MenuInputs Tray::inputs() const
{
    MenuInputs in = MenuInputs::of(runner_, now_());
    if (actions_.liveHotkey) {
        in.liveKnown = true;
        in.panelLive = actions_.liveHotkey(HotkeyManager::panelName);
        in.barLive = actions_.liveHotkey(HotkeyManager::barName);
    }
    in.menuRows = rowsThatFit();
    return in;
}

int Tray::rowsThatFit() const
{
    QScreen* screen = menuScreen(*icon_);
    if (!screen || !menu_)
        return 0;
    // One entry measured in a menu of the same style and font.
    QMenu probe;
    probe.setFont(menu_->font());
    QAction* row = probe.addAction(QStringLiteral("Quit Larkspan"));
    const int rowHeight = probe.actionGeometry(row).height();
    const int frame = 2
        * (probe.style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, &probe)
            + probe.style()->pixelMetric(QStyle::PM_MenuVMargin, nullptr, &probe));
    if (rowHeight <= 0)
        return 0;
    return qMax(1, (screen->availableGeometry().height() - frame) / rowHeight);
}

void Tray::rebuildMenu()
{
    if (!menu_)
        return;
    // Submenus are children of the menu, not its actions: clear() would leave them behind.
    for (QMenu* sub : menu_->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        sub->deleteLater();
    menu_->clear();

    const auto addButton = [this](QMenu* into, const MenuItem& item) {
        // The key hint is text only: the combination itself reaches the application as a
        // global hotkey, not as a shortcut of this menu.
        QAction* action = into->addAction(menuEntryText(item));
        if (QFontMetrics(into->font()).horizontalAdvance(item.title) > entryWidth)
            action->setToolTip(item.title);
        connect(action, &QAction::triggered, this,
            [this, what = item.action, argument = item.argument] { trigger(what, argument); });
    };

    for (const MenuItem& item : menuModel(inputs())) {
        switch (item.kind) {
        case MenuItem::Kind::section: {
            // A heading over its entries, not a separator with text: styles draw the latter with
            // the rule through the words, and a desktop's exported menu drops its text.
            QAction* heading = menu_->addAction(withoutAccelerators(item.title));
            heading->setEnabled(false);
            QFont bold = menu_->font();
            bold.setBold(true);
            heading->setFont(bold);
            for (const MenuItem& child : item.children)
                addButton(menu_, child);
            break;
        }
        case MenuItem::Kind::separator:
            menu_->addSeparator();
            break;
        case MenuItem::Kind::submenu: {
            QMenu* sub = new QMenu(item.title, menu_);
            sub->setToolTipsVisible(true);
            sub->setStyle(trayMenuStyle(item.title == moreMessagesTitle));
            keepInsideFractionalScreen(sub);
            for (const MenuItem& child : item.children)
                addButton(sub, child);
            menu_->addMenu(sub);
            break;
        }
        case MenuItem::Kind::text: {
            // A status line can be a long failure sentence: cut to the menu's usual width, whole
            // in the tooltip.
            const QString shown
                = QFontMetrics(menu_->font()).elidedText(item.title, Qt::ElideRight, entryWidth);
            QAction* line = menu_->addAction(withoutAccelerators(shown));
            line->setEnabled(false);
            if (shown != item.title)
                line->setToolTip(item.title);
            break;
        }
        case MenuItem::Kind::button:
            addButton(menu_, item);
            break;
        }
    }
}

void Tray::trigger(MenuItem::Action action, const QString& argument)
{
    const auto call = [](const std::function<void()>& f) {
        if (f)
            f();
    };
    switch (action) {
    case MenuItem::Action::none:
        return;
    case MenuItem::Action::sendPreset:
        runner_.sendPreset(argument, false, false);
        return;
    case MenuItem::Action::runHostAction:
        if (const auto host = hostAction::fromRawValue(argument))
            runner_.run(*host);
        return;
    case MenuItem::Action::fixPermission:
        call(actions_.fixPermission);
        return;
    case MenuItem::Action::quickPanel:
        interface_.toggleQuickPanel(runner_);
        return;
    case MenuItem::Action::commandBar:
        interface_.toggleCommandBar(runner_);
        return;
    case MenuItem::Action::offerUpdate:
        call(actions_.offerUpdate);
        return;
    case MenuItem::Action::about:
        call(actions_.showAbout);
        return;
    case MenuItem::Action::settings:
        call(actions_.showSettings);
        return;
    case MenuItem::Action::quit:
        call(actions_.quit);
        return;
    }
}

} // namespace larkspan
