#pragma once

namespace larkspan::platform {

// The desktop's own settings pages and programs the application sends the person to.
class SystemSettings {
public:
    // Whether the desktop has a notifications page to open (GNOME's control centre).
    static bool canOpenNotifications();
    // Opens it ("gnome-control-center notifications"); false when there is none or it could not
    // be started.
    static bool openNotifications();
    // Opens the desktop's terminal ("x-terminal-emulator") in the home folder; false when there
    // is none or it could not be started.
    static bool openTerminal();
    // Opens the accessibility page: GNOME's ("gnome-control-center universal-access"), else KDE's
    // ("systemsettings kcm_access"); false when neither exists or could be started.
    static bool openAccessibility();
};

} // namespace larkspan::platform
