#pragma once

// The application's global hotkeys on the test's own X server, as the application has them: the
// system backend under a HotkeyManager, their actions reaching a recording interface, and a
// runner over both.

#include "panels/hotkey_manager.h"
#include "platform/linux/xcb_hotkeys.h"
#include "recording_view_hooks.h"
#include "runner_fixture.h"

#include <memory>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <xcb/xcb.h>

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

// Counts the presses of one keycode that reach our own X connection, whatever then takes them: a
// filter installed later is asked first, ahead of the hotkeys' own.
class KeyPressCounter : public QAbstractNativeEventFilter {
public:
    explicit KeyPressCounter(std::uint8_t keycode)
        : keycode_(keycode)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~KeyPressCounter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS
            && reinterpret_cast<xcb_key_press_event_t*>(event)->detail == keycode_)
            ++presses;
        return false;
    }

    int presses = 0;

private:
    std::uint8_t keycode_;
};

} // namespace larkspan::testing
