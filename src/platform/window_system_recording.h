#pragma once

#include "platform/window_system.h"

#include <QList>
#include <QString>

namespace larkspan::platform {

// Records every call, for tests; the active window is whatever the test says, and activate()
// makes its window the active one.
class RecordingWindowSystem : public WindowSystem {
public:
    void makeFloatingPanel(NativeWindow window) override { floated << window; }
    NativeWindow activeWindow() override { return active; }
    void activate(NativeWindow window) override
    {
        activated << window;
        active = window;
    }
    bool compositing() override { return composited; }
    void flush() override { ++flushes; }

    NativeWindow active = 0;
    bool composited = true;
    QList<NativeWindow> floated;
    QList<NativeWindow> activated;
    int flushes = 0;
};

} // namespace larkspan::platform
