#pragma once

// What a send put into the Meet chat, as its transcript shows it, and the sentence that says so.
// Where the host's keys reach the browser while it has the keyboard (a Wayland desktop), their own
// Return can post whatever the chat box held: their letters alone, or a mix with the message. The
// engine's own view of the box cannot tell that; the transcript can.

#include "engine/engine_result.h"

#include <QString>
#include <QStringList>

namespace larkspan::meetPosts {

// What the transcript gained during a send.
struct Posted {
    int message = 0; // entries that are the message itself
    QStringList others; // every other new entry, in the transcript's order

    friend bool operator==(const Posted&, const Posted&) = default;
};

// The entries `after` holds beyond those `before` held, each entry counted as often as it shows
// (the same words posted twice are two posts), split into the message and the rest. Runs of
// white space count as one space: a browser shows a message's line breaks as spaces.
Posted since(const QStringList& before, const QStringList& after, const QString& message);

// A posted text as a sentence quotes it: on one line, in single quotes, cut with "…" when long.
QString quote(const QString& text);

// The send's result as the chat shows it. `engine` is what the send itself concluded; `boxTail`
// the part of its sentence about the chat box and the clipboard (empty when none). Without other
// posts the engine's result stands, except that a message the transcript shows was sent: then
// "Sent to Google Meet chat". With other posts the sentence quotes them, says whether the message
// was sent (a post that holds it among other letters is no send), and never says "nothing sent".
EngineResult told(
    const EngineResult& engine, const Posted& posted, const QString& boxTail, const QString& message);

} // namespace larkspan::meetPosts
