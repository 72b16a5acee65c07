#pragma once

#include <cstdint>
#include <QList>
#include <QMetaType>
#include <QString>

namespace larkspan {

// One participant of a Zoom meeting as the direct connection publishes it. Lists and views
// identify a person by `id` alone; equality compares every field.
struct ZoomPerson {
    std::uint64_t id = 0;
    QString name;
    bool isMe = false;
    bool isHost = false;
    bool inWaitingRoom = false;
    bool videoOn = false;
    bool handRaised = false;

    friend bool operator==(const ZoomPerson&, const ZoomPerson&) = default;
};

} // namespace larkspan

Q_DECLARE_METATYPE(larkspan::ZoomPerson)
