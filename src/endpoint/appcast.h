#pragma once

#include <optional>
#include <QByteArray>
#include <QString>

namespace larkspan {

// The update feed: the small JSON document that announces the newest version.
struct Appcast {
    QString version;
    QString downloadURL;
    std::optional<QString> notes; // absent or null in the feed: none

    friend bool operator==(const Appcast&, const Appcast&) = default;
};

namespace appcast {

struct Decoded {
    std::optional<Appcast> appcast;
    QString error; // one sentence when appcast is none
};

// "version" and "downloadURL" must be text; "notes" may be text, null or absent. Further keys
// are ignored.
Decoded decode(const QByteArray& json);

// Compact JSON; "notes" is left out when there are none.
QByteArray encode(const Appcast& appcast);

} // namespace appcast
} // namespace larkspan
