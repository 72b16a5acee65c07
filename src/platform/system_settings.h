#pragma once

namespace larkspan::platform {

// The desktop's own programs and settings pages the application sends the person to.
class SystemSettings {
public:
    // Opens the desktop's terminal ("x-terminal-emulator") in the home folder; false when there
    // is none or it could not be started.
    static bool openTerminal();
};

} // namespace larkspan::platform
