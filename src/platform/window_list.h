#pragma once

#include "platform/ax.h"

#include <optional>
#include <QList>
#include <QMap>
#include <QString>

namespace larkspan::platform {

// One entry of the window server's list of on-screen windows.
struct WindowInfo {
    std::optional<ax::ProcessId> ownerPid; // missing when the server did not say
    // "X", "Y", "Width", "Height" in points; empty when the entry carries no bounds.
    QMap<QString, double> bounds;
};

class WindowList {
public:
    virtual ~WindowList() = default;
    // The on-screen windows, front to back; none when the list cannot be read.
    virtual std::optional<QList<WindowInfo>> onScreenWindows() = 0;
};

} // namespace larkspan::platform
