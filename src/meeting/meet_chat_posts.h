#pragma once

// What a send put into the Meet chat, as its message list shows it, and the sentence that says so.
// Where the host's keys reach the browser while it has the keyboard (a Wayland desktop), their own
// Return can post whatever the chat box held: their letters alone, or a mix with the message. The
// engine's own view of the box cannot tell that; the chat can, where it shows who posted what.

#include "engine/engine_result.h"

#include <optional>
#include <QList>
#include <QString>
#include <QStringList>

namespace larkspan::meetPosts {

// One element of the chat's message list as the accessibility tree shows it, copied whole so that
// two readings compare as values.
struct ChatNode {
    enum class Kind {
        text, // a static text: `text` is what it shows
        block, // a container the page lays out on its own lines (a group, a list)
        other, // anything else (a link inside a message): its texts belong to its block
    };
    Kind kind = Kind::other;
    QString text;
    QList<ChatNode> children;

    friend bool operator==(const ChatNode&, const ChatNode&) = default;
};

// One post of the chat: the name its sender header shows, and its text on one line.
struct Post {
    QString sender;
    QString text;

    friend bool operator==(const Post&, const Post&) = default;
};

// The posts of a message list laid out as Meet lays it out: under each sender header (its name,
// then its time) that sender's consecutive messages, one block each. Anything in the list outside
// such a group (a "joined" line) is no post. None when the list holds text but no group: then it
// does not show who posted what. An empty list holds no posts.
std::optional<QList<Post>> postsIn(const ChatNode& list);

// The texts of the blocks under `node`, in order, each on one line: what a person reads.
QStringList blockTexts(const ChatNode& node);

// What the chat showed at one moment of a send.
struct ChatReading {
    // The posts, where the chat's message list shows who posted what.
    std::optional<QList<Post>> posts;
    // Every text the chat's list shows, or, where the list cannot be found, the call's window.
    QStringList texts;
    bool fromList = false;

    friend bool operator==(const ChatReading&, const ChatReading&) = default;
};

// `reading` without the posts that `shownBefore` (every text the window showed a moment earlier, in
// order) did not hold yet: a post is held there as a run of its texts, once for each time it shows.
// A reading of a list takes a while; a quick look just before it says what was there already.
ChatReading heldBefore(const ChatReading& reading, const QStringList& shownBefore);

// What the chat gained during a send.
struct Posted {
    int message = 0; // the host's posts that are the message itself
    // The host's other new posts, in the chat's order; where the chat does not show who posted
    // what, only the new lines that hold the message with more around it.
    QStringList others;
    // Whether the chat showed who posted what: only then is a post without the message in it called
    // the host's, and only then does it say whether the message is in the chat.
    bool bySender = false;
    // Where the chat's list does not show who posted what, its other new posts: the host's own or
    // anyone's.
    QStringList unattributed;

    friend bool operator==(const Posted&, const Posted&) = default;
};

// The posts `after` holds beyond those `before` held, each counted as often as it shows (the same
// words posted twice are two posts), split into the message and the rest. Where both readings are
// of the chat's list and it shows senders, only posts under a name of `ownNames` are the host's;
// everyone else's are no part of it. Where it does not, only texts that hold the message count: the
// message itself, or the message with more around it, which is the send's post with letters of the
// host's in it; any other line may be anyone's. Runs of white space count as one space: a browser
// shows a message's line breaks as spaces.
Posted since(
    const ChatReading& before, const ChatReading& after, const QString& message, const QStringList& ownNames);

// A posted text as a sentence quotes it: on one line, in single quotes, cut with "…" when long.
QString quote(const QString& text);

// The send's result as the chat shows it. `engine` is what the send itself concluded; `boxTail`
// the part of its sentence about the chat box and the clipboard (empty when none). Without other
// posts the engine's result stands, except that a message the chat shows was sent: then "Sent to
// Google Meet chat"; and where the chat shows senders, a message it does not show is one to
// glance at. With other posts the sentence quotes them, says whether the message was sent (a post
// that holds it among other letters is no send), and never says "nothing sent". New posts it cannot
// attribute are quoted at the end, as possibly anyone's.
EngineResult told(
    const EngineResult& engine, const Posted& posted, const QString& boxTail, const QString& message);

} // namespace larkspan::meetPosts
