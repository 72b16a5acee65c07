#pragma once

// Reading a browser's page over the accessibility bus, for the tests that drive a real desktop
// (the X11 one and the Wayland one alike).

#include "platform/ax.h"

#include <functional>
#include <QString>

namespace larkspan {
class MeetEngine;
}

namespace larkspan::testing {

// The first element under `in` (depth first, at most `depth` levels) that `match` accepts.
ax::Element findUnder(const ax::Element& in, int depth, const std::function<bool(const ax::Element&)>& match);

bool isTextField(const ax::Element& e);
QString valueOf(const ax::Element& e);

// Waits up to `seconds` until `test` holds, keeping turning what the test needs meanwhile.
using Wait = std::function<bool(double seconds, const std::function<bool()>& test)>;

// The call's chat box, the chat panel opened for it when it was closed.
ax::Element chatBox(MeetEngine& engine, const Wait& wait);

} // namespace larkspan::testing
