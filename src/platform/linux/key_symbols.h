#pragma once

#include <optional>
#include <QList>
#include <QtGlobal>

namespace larkspan::platform {
struct KeyFlags;
}

namespace larkspan::platform::keySymbols {

// The keysym of a virtual key code the engines post (platform/events.h); none for another code.
// Delete is BackSpace: the key that erases a selection.
std::optional<quint32> forVirtualKey(quint16 virtualKey);

// Command is this desktop's Control.
constexpr quint32 control = 0xffe3;
constexpr quint32 shift = 0xffe1;

// The keysyms of a chord in the order they go down: its modifiers, then the key; none for a key
// without a keysym.
std::optional<QList<quint32>> chordFor(quint16 virtualKey, KeyFlags flags);

} // namespace larkspan::platform::keySymbols
