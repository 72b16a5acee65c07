/*
 * Maps the app's virtual key codes to keysyms through one switch and, for a shortcut, puts the
 * modifier keysyms in front. No state is kept, and an unknown code yields nothing from either
 * function.
 */
#include "platform/linux/key_symbols.h"

#include "platform/events.h"

namespace larkspan::platform::keySymbols {

std::optional<quint32> forVirtualKey(quint16 virtualKey)
{
    switch (virtualKey) {
    case keys::a:
        return 0x61;
    case keys::v:
        return 0x76;
    case keys::returnKey:
        return 0xff0d;
    case keys::deleteKey:
        return 0xff08;
    case keys::escape:
        return 0xff1b;
    case keys::insert:
        return 0xff63;
    case keys::forwardDelete:
        return 0xffff;
    case keys::home:
        return 0xff50;
    case keys::end:
        return 0xff57;
    default:
        return std::nullopt;
    }
}

std::optional<QList<quint32>> chordFor(quint16 virtualKey, KeyFlags flags)
{
    const auto keysym = forVirtualKey(virtualKey);
    if (!keysym)
        return std::nullopt;
    QList<quint32> chord;
    // Only command and shift are looked at: keys::v with both gives 0xffe3, 0xffe1, 0x76.
    if (flags.command)
        chord << control;
    if (flags.shift)
        chord << shift;
    chord << *keysym;
    return chord;
}

} // namespace larkspan::platform::keySymbols
