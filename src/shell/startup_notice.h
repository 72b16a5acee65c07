#pragma once

#include "endpoint/local_api.h"

#include <optional>
#include <QString>

namespace larkspan {

// What the terminal that started Larkspan is told once it is up: where it is and how to stop it.
struct StartupNoticeInputs {
    bool views = false; // windows, tray icon and hotkeys
    bool trayShown = false; // the desktop shows tray icons
    std::optional<LocalAPI::Status> endpoint;
};

// One line.
QString startupNotice(const StartupNoticeInputs& in);

} // namespace larkspan
