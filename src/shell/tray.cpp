#include "shell/tray.h"

#include "engine/action_runner.h"
#include "engine/host_action.h"
#include "engine/interface_hooks.h"
#include "engine/preset_store.h"
#include "meeting/question_radar.h"
#include "panels/symbols.h"
#include "shell/brand.h"
#include "shell/menu_bar_icon.h"

#include <QCursor>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QSystemTrayIcon>

namespace larkspan {

QString TrayIconForm::symbol() const
{
    switch (kind) {
    case Kind::succeeded:
        return QStringLiteral("checkmark.bubble.fill");
    case Kind::questions:
        return QStringLiteral("questionmark.bubble.fill");
    case Kind::glyph:
        break;
    }
    return {};
}

QString TrayIconForm::toolTip() const
{
    if (kind == Kind::questions)
        return QStringLiteral("Larkspan — ") + QString::number(count);
    return QStringLiteral("Larkspan");
}

TrayIconForm TrayIconForm::of(bool justSucceeded, int unanswered)
{
    if (justSucceeded)
        return { Kind::succeeded, 0 };
    if (unanswered > 0)
        return { Kind::questions, unanswered };
    return { Kind::glyph, 0 };
}

QImage trayIconImage(const TrayIconForm& form, int size, const QColor& color)
{
    if (form.kind == TrayIconForm::Kind::glyph)
        return MenuBarIcon::image(size, 1.0, color);
    QImage image = Symbols::image(form.symbol(), size, 1.0, color);
    if (form.kind != TrayIconForm::Kind::questions || image.isNull())
        return image;

    // The count in a pill at the lower right, cut out of the bubble by a thin clear margin so
    // it reads on any panel colour.
    const QString text = QString::number(form.count);
    QFont font = QGuiApplication::font();
    font.setBold(true);
    font.setPixelSize(qMax(7, qRound(size * 0.46)));
    const QFontMetricsF metrics(font);
    const qreal height = qMax<qreal>(metrics.height() * 0.92, size * 0.52);
    const qreal width = qMin<qreal>(size, qMax(height, metrics.horizontalAdvance(text) + height * 0.5));
    const QRectF badge(size - width, size - height, width, height);
    const qreal margin = qMax<qreal>(1.0, size / 16.0);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setBrush(Qt::black);
    p.drawRoundedRect(badge.adjusted(-margin, -margin, 0, 0), height / 2 + margin, height / 2 + margin);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBrush(Brand::color(BrandRole::accent, false));
    p.drawRoundedRect(badge, height / 2, height / 2);
    p.setPen(Qt::white);
    p.setFont(font);
    p.drawText(badge, Qt::AlignCenter, text);
    p.end();
    return image;
}

QIcon trayIcon(const TrayIconForm& form, const QColor& color)
{
    QIcon icon;
    for (int size : { 16, 22, 24, 32, 48, 64 })
        icon.addPixmap(QPixmap::fromImage(trayIconImage(form, size, color)));
    return icon;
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
    icon_->setIcon(trayIcon(form_, QGuiApplication::palette().color(QPalette::WindowText)));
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
    icon_->setIcon(trayIcon(form_, QGuiApplication::palette().color(QPalette::WindowText)));
    icon_->setToolTip(form_.toolTip());
}

void Tray::rebuildIfOpen()
{
    if (menu_ && menu_->isVisible())
        rebuildMenu();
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
        QAction* action = into->addAction(item.title);
        if (!item.shortcut.isEmpty()) {
            action->setShortcut(item.shortcut);
            // The hint is shown; the combination itself reaches the application as a global
            // hotkey, not as a shortcut of this menu.
            action->setShortcutContext(Qt::WidgetShortcut);
            action->setShortcutVisibleInContextMenu(true);
        }
        connect(action, &QAction::triggered, this,
            [this, what = item.action, argument = item.argument] { trigger(what, argument); });
    };

    for (const MenuItem& item : menuModel(MenuInputs::of(runner_, now_()))) {
        switch (item.kind) {
        case MenuItem::Kind::section:
            menu_->addSection(item.title);
            for (const MenuItem& child : item.children)
                addButton(menu_, child);
            break;
        case MenuItem::Kind::separator:
            menu_->addSeparator();
            break;
        case MenuItem::Kind::submenu: {
            QMenu* sub = new QMenu(item.title, menu_);
            for (const MenuItem& child : item.children)
                addButton(sub, child);
            menu_->addMenu(sub);
            break;
        }
        case MenuItem::Kind::text:
            menu_->addAction(item.title)->setEnabled(false);
            break;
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
