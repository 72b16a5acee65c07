// What a send posted, as the chat's message list shows it, and the sentence that follows from it: a
// host whose own Return went off in the browser during a send is told what it posted, and is never
// told "nothing sent" when something went out; what others post, and whatever else the page shows,
// is never called theirs.

#include "meeting/meet_chat_posts.h"

#include <gtest/gtest.h>

using namespace larkspan;
using meetPosts::Posted;

namespace larkspan {
// googletest finds PrintTo through the namespace of the argument's type, so these overloads live
// beside their types and not in the anonymous namespace below. Without them a failed comparison
// would print raw bytes.
inline void PrintTo(const EngineResult& r, std::ostream* os)
{
    *os << "{ok " << r.ok << ", code " << r.code << ", \"" << r.message.toStdString() << "\"}";
}
namespace meetPosts {
// Names the four parts in the order the cases below list them: how often the message itself was
// posted, the host's other posts, whether senders were known, and new lines that may be anyone's.
inline void PrintTo(const Posted& p, std::ostream* os)
{
    *os << "{message " << p.message << ", others [" << p.others.join(u" | ").toStdString() << "], by sender "
        << p.bySender << ", anyone's [" << p.unattributed.join(u" | ").toStdString() << "]}";
}
inline void PrintTo(const Post& p, std::ostream* os)
{
    *os << "{" << p.sender.toStdString() << ": " << p.text.toStdString() << "}";
}
} // namespace meetPosts
} // namespace larkspan

namespace {

using meetPosts::ChatNode;
using meetPosts::ChatReading;
using meetPosts::Post;
using Kind = ChatNode::Kind;

ChatNode text(const QString& shown)
{
    return { Kind::text, shown, {} };
}
ChatNode block(const QList<ChatNode>& children)
{
    return { Kind::block, {}, children };
}
// A text inside a block of its own, which is what separates it from its neighbours. The cases
// below show that a bare text in the same place is read differently.
ChatNode line(const QString& shown)
{
    return block({ text(shown) });
}
// A sender's run of messages as Meet lays it out: a header with the name and the time, then one
// block per message.
ChatNode group(const QString& sender, const QStringList& messages)
{
    // group("You", {"Hello", "Second"}) gives a block of three children: the header block with the
    // lines "You" and "10:41", then the line "Hello", then the line "Second".
    QList<ChatNode> children { block({ line(sender), line(QStringLiteral("10:41")) }) };
    for (const QString& message : messages)
        children << line(message);
    return block(children);
}

// The names under which the host's own posts appear. mine() uses the same name, and a post by
// bobs() has to stay outside it.
const QStringList you { QStringLiteral("You") };

// A reading of a chat that shows who posted what.
ChatReading bySender(const QList<Post>& posts)
{
    QStringList texts;
    for (const Post& post : posts)
        texts << post.text;
    // The texts repeat the messages without their senders, and the last value says that a message
    // list was found. The cases marked "no list" set it to false.
    return { posts, texts, true };
}
Post mine(const char* text)
{
    return { QStringLiteral("You"), QString::fromUtf8(text) };
}
Post bobs(const char* text)
{
    return { QStringLiteral("Bob"), QString::fromUtf8(text) };
}

} // namespace

// Each case is a tree of nodes and the posts expected from it, in the order shown. Two outcomes
// must stay apart: an empty list means the chat holds no posts, while no list at all means the
// tree does not tell who posted.
TEST(MeetChatPosts, TheMessageListIsReadAsPostsUnderTheirSendersHeaders)
{
    struct Case {
        const char* name;
        ChatNode list;
        std::optional<QList<Post>> expected;
    };
    const Case cases[] = {
        { "the host's run under one header, a joined line, another sender",
            block({ group(QStringLiteral("You"), { QStringLiteral("Hello"), QStringLiteral("Second") }),
                line(QStringLiteral("Bob joined")),
                group(QStringLiteral("Bob"), { QStringLiteral("Is the recording on?") }) }),
            QList<Post> { mine("Hello"), mine("Second"), bobs("Is the recording on?") } },
        { "wrappers of one child each, and the messages in a container of their own",
            block({ block({ block({ block({ block({ line(QStringLiteral("You")),
                                                line(QStringLiteral("9:03")) }),
                block({ line(QStringLiteral("one")), block({ line(QStringLiteral("two")) }) }) }) }) }) }),
            QList<Post> { mine("one"), mine("two") } },
        { "a message with a link is one post",
            block({ block({ block({ line(QStringLiteral("You")) }),
                block({ text(QStringLiteral("Slides at ")),
                    { Kind::other, {}, { text(QStringLiteral("https://example.org/s")) } } }) }) }),
            QList<Post> { mine("Slides at https://example.org/s") } },
        { "a header whose container the browser left out: the name and the time are the group's lines",
            block({ block({ line(QStringLiteral("You")), line(QStringLiteral("10:41 AM")),
                        line(QStringLiteral("hi")), line(QStringLiteral("12:30")) }),
                line(QStringLiteral("Alex Chen joined")),
                block({ line(QStringLiteral("Bob")), line(QStringLiteral("上午10:42")),
                    line(QStringLiteral("yo")) }) }),
            QList<Post> { mine("hi"), mine("12:30"), bobs("yo") } },
        { "an empty chat holds no posts", block({}), QList<Post> {} },
        { "lines without a sender header say nothing of who posted",
            block({ line(QStringLiteral("Welcome!")), line(QStringLiteral("pnz")) }), std::nullopt },
        { "a header that is a bare text is no header",
            block({ block({ text(QStringLiteral("You")), line(QStringLiteral("hi")) }) }), std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(meetPosts::postsIn(c.list), c.expected);
    }
}

// Compares a reading from before the send with one from after it. With senders in both readings
// the host's new posts are sorted into the message and others, and new posts of other people are
// dropped. Without senders no post can be given to anyone, so only lines that hold the message are
// put down to the send.
TEST(MeetChatPosts, OnlyTheHostsNewPostsCountAndOnlyWhereTheChatShowsWhoPosted)
{
    const QString message = QStringLiteral("Break until 11:00");
    // The starting chat for most cases: one post of the host and one of somebody else, so that
    // both kinds are already there before the send.
    const QList<Post> chat = { mine("Welcome!"), bobs("Hi all") };
    // What a reading may hold when no message list was found: texts from anywhere in the window,
    // among them the meeting's code and the clock. New texts of this sort must not be reported as
    // posts.
    const QStringList window
        = { QStringLiteral("abc-defg-hij"), QStringLiteral("10:41"), QStringLiteral("Welcome!") };
    struct Case {
        const char* name;
        ChatReading before;
        ChatReading after;
        Posted expected;
    };
    // Posts are compared by how often they occur, not just by whether they occur. "Welcome!"
    // stands once before and twice after, so one of them is new and lands in the others. A post
    // that has scrolled away does no harm: from "Welcome!", "Hi all" to "Hi all", "pnz" only "pnz"
    // is new. White space is evened out first, so "Break\nuntil  11:00" counts as the message. A
    // post that holds the message with more around it, or only part of it, is not the message and
    // goes to the others.
    const Case cases[] = {
        { "nothing new", bySender(chat), bySender(chat), { 0, {}, true } },
        { "the message", bySender(chat), bySender(chat + QList<Post> { mine("Break until 11:00") }),
            { 1, {}, true } },
        { "a participant posting during the send is none of the host's", bySender(chat),
            bySender(
                chat + QList<Post> { bobs("Is the recording on? I joined late"), mine("Break until 11:00") }),
            { 1, {}, true } },
        { "a participant posting the same words is no send", bySender(chat),
            bySender(chat + QList<Post> { bobs("Break until 11:00") }), { 0, {}, true } },
        { "the host's letters, then the message", bySender(chat),
            bySender(chat + QList<Post> { mine("pnz"), mine("Break until 11:00") }),
            { 1, { QStringLiteral("pnz") }, true } },
        { "a mix and a cut message", bySender(chat),
            bySender(chat + QList<Post> { mine("zlBreak until 11:00"), mine("nwBreak un") }),
            { 0, { QStringLiteral("zlBreak until 11:00"), QStringLiteral("nwBreak un") }, true } },
        { "words the host posted before, posted again", bySender(chat),
            bySender(chat + QList<Post> { mine("Welcome!"), mine("Break until 11:00") }),
            { 1, { QStringLiteral("Welcome!") }, true } },
        { "line breaks shown as spaces", bySender(chat),
            bySender(chat + QList<Post> { mine("Break\nuntil  11:00") }), { 1, {}, true } },
        { "older messages scrolled out of reach", bySender(chat), bySender({ bobs("Hi all"), mine("pnz") }),
            { 0, { QStringLiteral("pnz") }, true } },
        { "a chat without senders before its first post", { QList<Post> {}, {}, true },
            bySender({ mine("Break until 11:00") }), { 1, {}, true } },
        { "a list of lines: only the message counts, nothing is the host's, the rest may be anyone's",
            { std::nullopt, { QStringLiteral("Welcome!") }, true },
            { std::nullopt, { QStringLiteral("Welcome!"), QStringLiteral("pnz"), message }, true },
            { 1, {}, false, { QStringLiteral("pnz") } } },
        { "no list: the window's clock and names are nobody's posts", { std::nullopt, window, false },
            { std::nullopt, window + QStringList { QStringLiteral("10:42"), QStringLiteral("You"), message },
                false },
            { 1, {}, false } },
        { "a list of lines: a new line holding the message with more around it is the send's, mixed",
            { std::nullopt, { QStringLiteral("Welcome!"), QStringLiteral("Break until 11:00zm") }, true },
            { std::nullopt,
                { QStringLiteral("Welcome!"), QStringLiteral("Break until 11:00zm"), QStringLiteral("pnz"),
                    QStringLiteral("Break until 11:00a"), QStringLiteral("zm Break\nuntil 11:00 qh") },
                true },
            { 0, { QStringLiteral("Break until 11:00a"), QStringLiteral("zm Break until 11:00 qh") }, false,
                { QStringLiteral("pnz") } } },
        { "no list: the message and a mix of it beside the window's other texts",
            { std::nullopt, window, false },
            { std::nullopt,
                window
                    + QStringList { QStringLiteral("You"), message, QStringLiteral("Break until 11:00 ok") },
                false },
            { 1, { QStringLiteral("Break until 11:00 ok") }, false } },
        { "a list found only after the send says nothing of whose its posts are",
            { std::nullopt, window, false },
            bySender(chat + QList<Post> { mine("pnz"), mine("Break until 11:00") }), { 1, {}, false } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the cases with lines only, "Break until 11:00a" contains the whole message and is
        // therefore the send's, "pnz" may be anyone's, and "Break until 11:00zm" was there before
        // and is ignored. When no list was found, other new texts such as "10:42" and "You" are
        // left out altogether. If senders are known only in the later reading, nothing can be
        // compared by sender, so the result says so and does not mention "pnz".
        EXPECT_EQ(meetPosts::since(c.before, c.after, message, you), c.expected);
    }
}

// The chat panel a send opens is read while the host's keys already reach its box: a post of theirs
// that shows in the reading but not in the quick look just before it came after.
TEST(MeetChatPosts, APostTheQuickLookBeforeDidNotShowCameAfterIt)
{
    // The host's "ok" appears twice here but once in the quick look, and "s" does not appear there
    // as a text of its own.
    const ChatReading read = bySender(
        { mine("Welcome!"), bobs("Slides at https://example.org/s"), mine("ok"), mine("ok"), mine("s") });
    // The quick look is a flat run of texts with names and times mixed in, and it splits the
    // message with the link into two pieces. The post must still be recognized across them.
    const QStringList shown
        = { QStringLiteral("You"), QStringLiteral("10:41"), QStringLiteral("Welcome!"), QStringLiteral("Bob"),
              QStringLiteral("10:42"), QStringLiteral("Slides at "), QStringLiteral("https://example.org/s"),
              QStringLiteral("You"), QStringLiteral("10:43"), QStringLiteral("ok") };
    const ChatReading held = meetPosts::heldBefore(read, shown);
    // One "ok" is kept because one was shown; the second came later. "s" is dropped although
    // "Slides at " contains that letter, so a post has to match whole texts and not a part of one.
    EXPECT_EQ(
        held.posts, (QList<Post> { mine("Welcome!"), bobs("Slides at https://example.org/s"), mine("ok") }));
    // Without senders there are no posts to sort out, so the reading comes back unchanged even
    // when the quick look showed nothing.
    const ChatReading lines { std::nullopt, { QStringLiteral("pnz") }, true };
    EXPECT_EQ(meetPosts::heldBefore(lines, {}), lines);
}

// Each case joins what the send itself reported with what the chat showed, and gives the one
// result the host is told. The chat can correct the send in both directions: a reported failure
// becomes a success when the message was posted after all, and a reported success is weakened when
// a chat with senders does not show it.
TEST(MeetChatPosts, TheSentenceSaysWhatWasPostedAndNeverNothingSentWhenSomethingWent)
{
    // Holds the words "nothing sent", which the check at the end of the loop looks for.
    const QString placedNot
        = QStringLiteral("Message could not be placed in the Meet chat box — nothing sent");
    const EngineResult notPlaced = EngineResult::failure(ResultCode::sendFailed, placedNot);
    const EngineResult sent = EngineResult::success(QStringLiteral("Sent to Google Meet chat"));
    // Begins with a comma because it is appended to a finished sentence. The cases that pass it
    // expect it at the very end, after the account of what was posted.
    const QString boxTail = QStringLiteral(
        ", but the chat box holds text you did not leave there: clear it before pressing Return");
    struct Case {
        const char* name;
        EngineResult engine;
        Posted posted;
        QString tail;
        EngineResult expected;
    };
    // A success with a doubt. It is expected when the send reports success but a chat that shows
    // senders has no such post. A chat without senders cannot contradict the send, so there the
    // plain success stays.
    const EngineResult glance = EngineResult::success(
        QStringLiteral("Sent to Google Meet chat — worth a glance to confirm it posted"));
    // What the other posts contain decides the wording. "zlBreak until 11:00" holds the whole
    // message, so it "was not sent on its own"; "Break un" holds only part of it, so after a
    // failed send it "was not sent". With "pnz" alone after a successful send, the message still
    // counts as sent, with the advice to have a glance. In the mixed cases the code is 6 when the
    // send had reported a failure and 7 when it had reported success. Lines that may be anyone's
    // do not turn a success into a failure.
    const Case cases[] = {
        { "the message alone, as the send saw it", sent, { 1, {}, true }, {}, sent },
        { "nothing posted: the send's own failure stands", notPlaced, {}, {}, notPlaced },
        { "the host's Return posted the message the send had placed", notPlaced, { 1, {}, true }, {}, sent },
        { "a chat without senders showing the message", notPlaced, { 1, {}, false }, {}, sent },
        { "the chat shows the host's message where the send could not see it", glance, { 1, {}, true }, {},
            sent },
        { "the box cleared but the chat does not show the host's message", sent, { 0, {}, true }, {},
            glance },
        { "a chat without senders leaves the send's own word", sent, { 0, {}, false }, {}, sent },
        { "the host's letters before the message", sent, { 1, { QStringLiteral("pnz") }, true }, {},
            EngineResult::success(QStringLiteral(
                "Your own typing reached the Meet chat: 'pnz' was posted; the message was sent")) },
        { "a mix instead of the message", notPlaced, { 0, { QStringLiteral("zlBreak until 11:00") }, true },
            boxTail,
            { false, 6,
                QStringLiteral("Your own typing reached the Meet chat: 'zlBreak until 11:00' was posted; the "
                               "message was not sent on its own")
                    + boxTail } },
        { "a chat without senders: the send's Return took a letter of theirs with it", sent,
            { 0, { QStringLiteral("Break until 11:00a") }, false }, {},
            { false, 7,
                QStringLiteral("Your own typing reached the Meet chat: 'Break until 11:00a' was posted; the "
                               "message was not sent on its own") } },
        { "a chat without senders: their Return posted the message with their letters", notPlaced,
            { 0, { QStringLiteral("Break until 11:00zm qh") }, false }, boxTail,
            { false, 6,
                QStringLiteral(
                    "Your own typing reached the Meet chat: 'Break until 11:00zm qh' was posted; the "
                    "message was not sent on its own")
                    + boxTail } },
        { "a chat without senders: lines that may be theirs or anyone's are quoted last", sent,
            { 1, {}, false, { QStringLiteral("ok"), QStringLiteral("Is the recording on?") } }, {},
            EngineResult::success(
                QStringLiteral("Sent to Google Meet chat; new in the chat during the send, "
                               "from you or someone else: 'ok' and 'Is the recording on?'")) },
        { "the send's own Return took a letter of theirs with it", sent,
            { 0, { QStringLiteral("Break until 11:00a") }, true }, {},
            { false, 7,
                QStringLiteral("Your own typing reached the Meet chat: 'Break until 11:00a' was posted; the "
                               "message was not sent on its own") } },
        { "a cut message", notPlaced, { 0, { QStringLiteral("Break un") }, true }, {},
            { false, 6,
                QStringLiteral("Your own typing reached the Meet chat: 'Break un' was posted; the message "
                               "was not sent") } },
        { "three posts of theirs", notPlaced,
            { 0, { QStringLiteral("pnz"), QStringLiteral("hmt"), QStringLiteral("ask Sam") }, true }, {},
            { false, 6,
                QStringLiteral(
                    "Your own typing reached the Meet chat: 'pnz', 'hmt' and 'ask Sam' were posted; "
                    "the message was not sent") } },
        { "the box cleared but the message does not show", sent, { 0, { QStringLiteral("pnz") }, true }, {},
            EngineResult::success(
                QStringLiteral("Your own typing reached the Meet chat: 'pnz' was posted; the "
                               "message was sent — worth a glance to confirm it posted")) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The message is handed over as well, since the counts and quotes in Posted do not show
        // whether another post contains it.
        const EngineResult told
            = meetPosts::told(c.engine, c.posted, c.tail, QStringLiteral("Break until 11:00"));
        EXPECT_EQ(told, c.expected);
        // Checked apart from the expected sentence, so that a new case with a wrong expectation
        // still cannot let "nothing sent" through. The condition leaves out the cases where
        // nothing was posted, because there the send's own failure with those words is right.
        if (c.posted.message > 0 || !c.posted.others.isEmpty())
            EXPECT_FALSE(told.message.contains(QStringLiteral("nothing sent")));
    }
}

// The limit is 60 characters as a reader counts them, without the quotation marks and the
// ellipsis. Line breaks become spaces, so a quote fits into the one-line sentence.
TEST(MeetChatPosts, AQuoteIsOneLineAndALongOneIsCutWholeCharactersAtATime)
{
    EXPECT_EQ(
        meetPosts::quote(QStringLiteral("ask Sam\nabout slides")), QStringLiteral("'ask Sam about slides'"));
    // One visible character made of three emoji and two joiners, 8 UTF-16 units in all.
    const QString family = QStringLiteral("👨‍👩‍👧");
    // 59 letters and the family make 60 visible characters but 67 UTF-16 units. A cut after 60
    // units would split the first emoji in half; the expected quote keeps the family whole and
    // drops only " and more".
    const QString longText = QString(59, u'x') + family + QStringLiteral(" and more");
    EXPECT_EQ(meetPosts::quote(longText), u'\'' + QString(59, u'x') + family + QStringLiteral("…'"));
    // Exactly 60 characters are still within the limit, so no ellipsis is added.
    EXPECT_EQ(meetPosts::quote(QString(60, u'y')), u'\'' + QString(60, u'y') + u'\'');
}
