#include "shell/tray.h"

#include "engine/host_action.h"
#include "engine/preset_store.h"
#include "meeting/question_radar.h"
#include "panels/hotkey_manager.h"
#include "runner/action_runner.h"
#include "runner/interface_hooks.h"
#include "ui/panel_labels.h"

#include <QCursor>
#include <QFontMetrics>
#include <QMenu>
#include <QSystemTrayIcon>

namespace larkspan {

namespace {

// Wide enough for every fixed item of the menu.
constexpr int statusLineWidth = 320;

} // namespace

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
    return in;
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
            for (const MenuItem& child : item.children)
                addButton(sub, child);
            menu_->addMenu(sub);
            break;
        }
        case MenuItem::Kind::text: {
            // A status line can be a long failure sentence: cut to the menu's usual width, whole
            // in the tooltip.
            const QString shown
                = QFontMetrics(menu_->font()).elidedText(item.title, Qt::ElideRight, statusLineWidth);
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
