#pragma once

// The application's global hotkeys on the test's own X server, as the application has them: the
// system backend under a HotkeyManager, their actions reaching a recording interface, and a
// runner over both.

#include "panels/hotkey_manager.h"
#include "platform/linux/xcb_hotkeys.h"
#include "recording_view_hooks.h"
#include "runner_fixture.h"

#include <memory>

namespace larkspan::testing {

struct SystemHotkeys {
    SystemHotkeys()
    {
        auto backend = platform::makeSystemHotkeyBackend();
        onX11 = dynamic_cast<platform::XcbHotkeyBackend*>(backend.get()) != nullptr;
        manager = std::make_unique<HotkeyManager>(std::move(backend));
        hooks = std::make_shared<RecordingViewHooks>(manager.get());
        h.interface = hooks;
        h.makeRunner();
    }

    RunnerHarness h;
    std::unique_ptr<HotkeyManager> manager;
    std::shared_ptr<RecordingViewHooks> hooks;
    // The system backend is the X11 one; the tests need it to mean anything.
    bool onX11 = false;
};

} // namespace larkspan::testing
