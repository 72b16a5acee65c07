#include "platform/hotkeys.h"

#include "platform/linux/xcb_hotkeys.h"

#include <QGuiApplication>

namespace larkspan::platform {

std::unique_ptr<HotkeyBackend> makeSystemHotkeyBackend()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto backend = XcbHotkeyBackend::create())
            return backend;
    }
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return std::make_unique<NoDisplayHotkeyBackend>();
    return std::make_unique<RefusingHotkeyBackend>();
}

} // namespace larkspan::platform
