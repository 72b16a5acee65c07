/*
 * Chooses how this session grabs system-wide keys, and supplies the plain way to hand over a set:
 * one registerHotkey() call per binding, with the outcomes in the same order. A refused
 * combination does not stop the ones after it.
 */
#include "platform/hotkeys.h"

#include "platform/linux/portal_hotkeys.h"
#include "platform/linux/session_kind.h"
#include "platform/linux/xcb_hotkeys.h"

#include <QGuiApplication>

namespace larkspan::platform {

QList<HotkeyOutcome> HotkeyBackend::commit(const QList<HotkeyBinding>& set)
{
    QList<HotkeyOutcome> outcomes;
    for (const HotkeyBinding& binding : set) {
        const bool ok = registerHotkey(binding.id, binding.keyCode, binding.carbonModifiers);
        outcomes << HotkeyOutcome { ok ? HotkeyOutcome::Status::live : HotkeyOutcome::Status::refused, {} };
    }
    return outcomes;
}

std::unique_ptr<HotkeyBackend> makeSystemHotkeyBackend()
{
    if (sessionKind::isWayland(sessionKind::Environment::current()))
        return std::make_unique<PortalHotkeyBackend>();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // create() can answer null; the code then falls through to the refusing backend, since
        // "xcb" matches neither platform name below.
        if (auto backend = XcbHotkeyBackend::create())
            return backend;
    }
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return std::make_unique<NoDisplayHotkeyBackend>();
    return std::make_unique<RefusingHotkeyBackend>();
}

} // namespace larkspan::platform
