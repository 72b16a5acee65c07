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
    default:
        return std::nullopt;
    }
}

} // namespace larkspan::platform::keySymbols
