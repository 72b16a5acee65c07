#pragma once

#include "shell/menu_model.h"
#include "shell/tray_icon.h"

#include <functional>
#include <optional>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

class QMenu;
class QSystemTrayIcon;

namespace larkspan {

class ActionRunner;
class InterfaceHooks;
class QuestionRadar;

// What the tray's menu calls outside the runner and the interface hooks.
struct TrayActions {
    std::function<void()> fixPermission; // the first-run window
    std::function<void()> offerUpdate; // the update alert for the offered version
    std::function<void()> showAbout;
    std::function<void()> showSettings;
    std::function<void()> quit; // the quit handshake
    // The combination that runs a named global hotkey right now (HotkeyManager's names), none
    // while it is not live. Unset, the menu shows the stored combinations.
    std::function<std::optional<QString>(const QString& name)> liveHotkey;
};

// The log line where the desktop shows no tray: how to reach Larkspan instead, naming the
// hotkeys only where the desktop gives them.
QString noTrayLogLine(bool globalHotkeys);

// The application's icon in the desktop's tray and the menu it opens. The menu is built from
// the menu model when it is about to show, and again while it is open whenever the runner
// publishes; a left click pops up the same menu. Main thread only.
class Tray : public QObject {
    Q_OBJECT
public:
    Tray(ActionRunner& runner, QuestionRadar& radar, InterfaceHooks& interface, TrayActions actions,
        std::function<QDateTime()> now, QObject* parent = nullptr);
    ~Tray() override;

    QSystemTrayIcon& icon() const { return *icon_; }
    QMenu& menu() const;
    TrayIconForm form() const { return form_; }

    // Fills the menu from the model as the runner stands now.
    void rebuildMenu();
    // What a click on an item of that action and argument does.
    void trigger(MenuItem::Action action, const QString& argument);

private:
    MenuInputs inputs() const;
    // How many entries fit in one column of the menu on the screen it opens on.
    int rowsThatFit() const;
    void updateIcon();
    void rebuildIfOpen();

    ActionRunner& runner_;
    QuestionRadar& radar_;
    InterfaceHooks& interface_;
    TrayActions actions_;
    std::function<QDateTime()> now_;
    QPointer<QMenu> menu_;
    QSystemTrayIcon* icon_ = nullptr;
    TrayIconForm form_;
};

} // namespace larkspan
