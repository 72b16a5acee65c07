#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace larkspan {

// One text read from a meeting's open chat window: the element's role, its depth below the
// window (the window's own children are depth 1) and its value, never empty.
struct RadarText {
    QString role;
    int depth = 0;
    QString text;

    friend bool operator==(const RadarText&, const RadarText&) = default;
};

// One question from the audience, as the radar lists it. Only `answered` changes after it is
// found.
struct ChatQuestion {
    QUuid id;
    QString sender; // empty when no header preceded the message
    QString text; // the message body, trimmed
    QDateTime at; // when the poll that first found it ran
    bool answered = false;

    friend bool operator==(const ChatQuestion&, const ChatQuestion&) = default;
};

} // namespace larkspan
