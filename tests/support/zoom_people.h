#pragma once

#include "zoomlink/zoom_person.h"

#include <cstdint>
#include <QString>

namespace larkspan::testing {

// A person in the direct connection's meeting; `isMe` marks the host's own entry.
inline ZoomPerson participant(std::uint64_t id, const QString& name, bool isMe = false)
{
    ZoomPerson p;
    p.id = id;
    p.name = name;
    p.isMe = isMe;
    return p;
}

} // namespace larkspan::testing
