// What a send must never do to the host: lose the text they had half-typed in the chat box, leave
// a mix of their letters and the message there, hold Ctrl while they type, or keep the keyboard
// they were typing with.

#include "meet_fixture.h"

#include "meeting/meet_chat_posts.h"
#include "platform/keyboard_loan.h"
#include "platform/pasteboard.h"

#include <gtest/gtest.h>
#include <QRandomGenerator>
#include <QRegularExpression>

using namespace larkspan;
using larkspan::testing::MeetFixture;

namespace {

const QString sent = QStringLiteral("Sent to Google Meet chat");

sim::MeetCallOptions options(const std::function<void(sim::MeetCallOptions&)>& change = {})
{
    sim::MeetCallOptions o;
    o.chatOpen = true;
    if (change)
        change(o);
    return o;
}

platform::PasteboardSnapshot plainText(const QString& text)
{
    return { { { QStringLiteral("text/plain"), text.toUtf8() } } };
}

// Every key the engine posts is released before anything else happens: no key, and so no Ctrl,
// is down across a pause in which the host's own keys could meet it.
void expectNoKeyHeldAcrossAWait(const std::vector<sim::World::PostedKey>& keys)
{
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!keys[i].down)
            continue;
        ASSERT_LT(i + 1, keys.size()) << "key " << keys[i].key << " never released";
        EXPECT_FALSE(keys[i + 1].down) << "key " << keys[i].key << " held while another went down";
        EXPECT_EQ(keys[i + 1].key, keys[i].key);
        EXPECT_EQ(keys[i + 1].at, keys[i].at) << "key " << keys[i].key << " held across a wait";
    }
}

// The host types into whatever has the keyboard, as a person at their keyboard does.
void hostTypes(sim::World& world, double from, double until, double every, const QString& letters)
{
    int n = 0;
    for (double at = from; at < until; at += every, ++n) {
        const QString letter = letters.mid(n % letters.size(), 1);
        world.after(at, [&world, letter] {
            world.postKey(platform::keys::a, true, {}, letter);
            world.postKey(platform::keys::a, false, {}, letter);
        });
    }
}

} // namespace

TEST(MeetSendHost, TheHostsUnsentTextGoesBackUnsentByteForByte)
{
    const QString drafts[] = {
        QStringLiteral("Half-typed reply to Sam — "),
        QStringLiteral("日本語のメモ 👩‍👩‍👧 🇯🇵 שלום"),
        QStringLiteral("two lines:\nthe second ends in spaces  "),
    };
    for (const bool pasteWorks : { true, false }) {
        for (const QString& draft : drafts) {
            SCOPED_TRACE(draft.toStdString() + (pasteWorks ? " (pasted)" : " (typed)"));
            MeetFixture f(options([&](auto& o) {
                o.draft = draft;
                o.pasteWorks = pasteWorks;
            }));
            f.world().pasteboard().setItems(plainText(QStringLiteral("the host's own copy")));
            auto engine = f.engine();

            EXPECT_EQ(
                engine.send(QStringLiteral("Welcome, everyone!"), {}, false), EngineResult::success(sent));
            EXPECT_EQ(f.call().posted(), QStringList { QStringLiteral("Welcome, everyone!") });
            EXPECT_EQ(f.call().composerText(), draft);
            EXPECT_EQ(f.world().pasteboard().string(), QStringLiteral("the host's own copy"));
            EXPECT_EQ(f.front(), f.notes());
            expectNoKeyHeldAcrossAWait(f.world().postedKeys());
        }
    }
}

TEST(MeetSendHost, AChatBoxThatCannotBeReadIsNotTouched)
{
    MeetFixture f(options([](auto& o) { o.draft = QStringLiteral("my half-typed line"); }));
    sim::Faults faults;
    faults.timeoutAttributes.insert(QStringLiteral("AXValue"));
    f.world().setFaults(QStringLiteral("meet.composer"), faults);
    auto engine = f.engine();

    EXPECT_EQ(engine.send(QStringLiteral("Hello"), {}, false),
        EngineResult::failure(ResultCode::sendFailed,
            QStringLiteral(
                "Couldn't read the Meet chat box — nothing sent, in case it holds text you typed")));
    EXPECT_TRUE(f.world().postedKeys().empty()) << "not a key was pressed";
    EXPECT_EQ(f.call().composerText(), QStringLiteral("my half-typed line"));
    EXPECT_EQ(f.front(), f.notes());
}

// A send whose text comes out mixed with the host's letters leaves the box as the host had it, says
// so only once it is, and counts the letters of theirs that it removed.
TEST(MeetSendHost, AFailedSendLeavesTheBoxAsTheHostHadIt)
{
    for (const QString& draft : { QString(), QStringLiteral("keep this") }) {
        SCOPED_TRACE(draft.toStdString());
        MeetFixture f(options([&](auto& o) {
            o.draft = draft;
            o.pasteWorks = false;
        }));
        // The host's letters land among the typed message's.
        hostTypes(f.world(), 3.9, 4.3, 0.04, QStringLiteral("mqw"));
        auto engine = f.engine();

        const EngineResult result = engine.send(QStringLiteral("Accents: àéîõü"), {}, false);
        EXPECT_EQ(result,
            EngineResult::failure(ResultCode::sendFailed,
                QStringLiteral(
                    "Message could not be placed in the Meet chat box — nothing sent; 10 characters "
                    "you typed while the send had the keyboard landed in the chat box and were "
                    "removed")));
        EXPECT_TRUE(f.call().posted().isEmpty());
        EXPECT_EQ(f.call().composerText(), draft);
        EXPECT_EQ(f.front(), f.notes());
    }
}

// The host keeps typing while a send runs: their letters reach the chat box while the browser has
// the keyboard. A send either posts exactly its message or fails, and the box ends as they had it.
TEST(MeetSendHost, TheHostTypingDuringASendNeverPostsAMix)
{
    struct Case {
        const char* name;
        bool pasteWorks;
        double from, until, every;
    };
    const Case cases[] = {
        { "a key every 40 ms while the paste lands", true, 1.3, 1.8, 0.04 },
        { "a key every 110 ms through the whole send", true, 0.5, 6.0, 0.11 },
        { "a key every 40 ms while the message is typed", false, 3.5, 4.5, 0.04 },
        { "after Return, before the keyboard is handed back", true, 1.63, 1.9, 0.04 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeetFixture f(options([&](auto& o) {
            o.draft = QStringLiteral("my draft");
            o.pasteWorks = c.pasteWorks;
        }));
        hostTypes(f.world(), c.from, c.until, c.every, QStringLiteral("nwl"));
        auto engine = f.engine();
        const QString text = QStringLiteral("Break until 11:00");
        const EngineResult result = engine.send(text, {}, false);
        f.clock().advance(10);

        for (const QString& posted : f.call().posted())
            EXPECT_EQ(posted, text) << "posted a mix: " << posted.toStdString();
        if (result.ok) {
            EXPECT_EQ(f.call().posted(), QStringList { text });
        } else {
            EXPECT_TRUE(f.call().posted().isEmpty()) << result.message.toStdString();
        }
        EXPECT_EQ(f.call().composerText(), QStringLiteral("my draft")) << result.message.toStdString();
    }
}

// Where the send's Control would be the keyboard's own (a Wayland desktop's portal), a letter the
// host types during a chord would take it: no Control is pressed at all. The box is emptied a line
// at a time and pasted into with Shift+Insert, and the host's draft still comes back.
TEST(MeetSendHost, WhereModifiersMeetTheHostsKeysNoControlIsPressed)
{
    struct Case {
        const char* name;
        QString draft;
        bool pasteWorks;
        bool hostTypes;
    };
    const Case cases[] = {
        { "an empty box", {}, true, false },
        { "the host's draft", QStringLiteral("my draft — 日本語"), true, false },
        { "the text typed where the paste does not land", QStringLiteral("my draft"), false, false },
        { "the host typing through the send", QStringLiteral("my draft"), true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeetFixture f(options([&](auto& o) {
            o.draft = c.draft;
            o.pasteWorks = c.pasteWorks;
        }));
        f.world().setModifiersShared(true);
        if (c.hostTypes)
            hostTypes(f.world(), 0.5, 12.0, 0.04, QStringLiteral("nwl"));
        auto engine = f.engine();
        const QString text = QStringLiteral("Break until 11:00");
        const EngineResult result = engine.send(text, {}, false);
        f.clock().advance(15);

        for (const auto& key : f.world().postedKeys())
            EXPECT_FALSE(key.flags.command) << "Control pressed with key " << key.key;
        if (c.hostTypes) {
            for (const QString& posted : f.call().posted())
                EXPECT_EQ(posted, text) << "posted a mix: " << posted.toStdString();
        } else {
            EXPECT_EQ(result, EngineResult::success(sent));
            EXPECT_EQ(f.call().posted(), QStringList { text });
            EXPECT_EQ(f.call().composerText(), c.draft);
        }
    }
}

// Larkspan's own panel had the keyboard when the send began: it goes back to the window the panel
// took it from, never to the panel and never left with the call.
TEST(MeetSendHost, TheKeyboardGoesBackToWhereThePanelTookItFrom)
{
    MeetFixture f(options());
    const sim::ProcessId larkspan = f.world().addProcess(QStringLiteral("org.larkspan.Larkspan"));
    f.world().addWindow(larkspan,
        sim::NodeSpec().withTitle(QStringLiteral("Quick Panel")).withFrame(QRectF(1160, 300, 240, 160)));
    platform::keyboardLoan::record(larkspan, { { f.notes(), QStringLiteral("com.apple.Notes") }, {} });
    f.world().activate(larkspan);
    auto engine = f.engine();

    EXPECT_EQ(engine.send(QStringLiteral("Hello"), {}, false), EngineResult::success(sent));
    EXPECT_EQ(f.front(), f.notes());

    // A loan Larkspan's panel did not take (another program holds the keyboard) changes nothing.
    platform::keyboardLoan::record(4242, { { f.notes(), {} }, {} });
    f.world().activate(larkspan);
    EXPECT_EQ(engine.send(QStringLiteral("Again"), {}, false), EngineResult::success(sent));
    EXPECT_EQ(f.front(), larkspan);
}

namespace {

// The host writes notes into whatever has the keyboard, a line feed being their Return.
void hostWritesNotes(sim::World& world, double from, double every, const QString& notes)
{
    double at = from;
    for (const QChar c : notes) {
        world.after(at, [&world, c] {
            if (c == u'\n') {
                world.postKey(platform::keys::returnKey, true, {}, {});
                world.postKey(platform::keys::returnKey, false, {}, {});
            } else {
                world.postKey(platform::keys::a, true, {}, QString(c));
                world.postKey(platform::keys::a, false, {}, QString(c));
            }
        });
        at += every;
    }
}

} // namespace

// Where the host's keys reach the browser while it has the keyboard (a Wayland desktop), their own
// Return can post what the chat box holds: their letters, or a mix with the message. Whatever the
// send concluded, its sentence is what the chat shows: the message sent exactly when it posted,
// every other post quoted, and "nothing sent" only when nothing went out.
TEST(MeetSendHost, WhereTheHostsKeysReachTheBrowserTheSentenceIsWhatTheChatShows)
{
    const QString text = QStringLiteral("Break until 11:00");
    struct Case {
        const char* name;
        bool pasteWorks;
        double from;
        QString notes;
        bool theirsPosted;
        bool ok;
    };
    const Case cases[] = {
        { "their letters and Return before the paste", true, 0.32, QStringLiteral("zl\n"), true, true },
        // The send gives up on a box they are typing into: "— nothing sent" was a lie there.
        { "their Return while the paste is awaited, then more letters", false, 1.0, QStringLiteral("nw\nzl"),
            true, false },
        { "their typing ends before the send", true, 0.0, QStringLiteral("ab\n"), false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeetFixture f(options([&](auto& o) { o.pasteWorks = c.pasteWorks; }));
        f.world().setModifiersShared(true);
        f.world().pasteboard().setItems(plainText(QStringLiteral("the host's own copy")));
        hostWritesNotes(f.world(), c.from, 0.03, c.notes);
        auto engine = f.engine();
        const EngineResult result = engine.send(text, {}, false);

        QStringList others = f.call().posted();
        EXPECT_EQ(others.removeAll(text), c.ok ? 1 : 0);
        EXPECT_EQ(result.ok, c.ok) << result.message.toStdString();
        EXPECT_EQ(!others.isEmpty(), c.theirsPosted);
        for (const QString& other : std::as_const(others))
            EXPECT_TRUE(result.message.contains(u'\'' + other + u'\''))
                << result.message.toStdString() << " does not quote " << other.toStdString();
        EXPECT_EQ(result.message.startsWith(QStringLiteral("Your own typing reached the Meet chat: ")),
            !others.isEmpty())
            << result.message.toStdString();
        EXPECT_FALSE(result.message.contains(QStringLiteral("nothing sent"))) << result.message.toStdString();
        EXPECT_EQ(f.world().pasteboard().string(), QStringLiteral("the host's own copy"));
    }
}

// A chat that does not show who posted what says nothing of whose a new post is: the sentence says
// only what the send itself knows, never that the host's own typing reached the chat.
TEST(MeetSendHost, WhereTheChatShowsNoSendersNothingIsCalledTheHostsTyping)
{
    const QString text = QStringLiteral("Break until 11:00");
    for (const bool pasteWorks : { true, false }) {
        SCOPED_TRACE(
            pasteWorks ? "their letters and Return before the paste" : "their Return, then more letters");
        MeetFixture f(options([&](auto& o) {
            o.sendersShown = false;
            o.pasteWorks = pasteWorks;
        }));
        f.world().setModifiersShared(true);
        hostWritesNotes(f.world(), pasteWorks ? 0.32 : 1.0, 0.03, QStringLiteral("zl\nnw"));
        auto engine = f.engine();
        const EngineResult result = engine.send(text, {}, false);
        QStringList others = f.call().posted();
        const bool sent = others.removeAll(text) > 0;
        ASSERT_FALSE(others.isEmpty()) << "the host's Return posted nothing: nothing was tried";
        EXPECT_FALSE(result.message.contains(QStringLiteral("your own typing"), Qt::CaseInsensitive))
            << result.message.toStdString();
        EXPECT_EQ(result.ok, sent) << result.message.toStdString();
    }
}

// The chat panel was closed: the send opens it, and letters the host types meanwhile may reach the
// box before the send reads it. They are not the host's draft: they are never called so, and never
// put on the clipboard in place of what the host copied.
TEST(MeetSendHost, LettersFoundInAChatTheSendOpenedAreNeverCalledTheHostsDraft)
{
    for (const bool pasteLands : { true, false }) {
        SCOPED_TRACE(pasteLands ? "the message posts" : "the message cannot be placed");
        MeetFixture f(options([&](auto& o) {
            o.chatOpen = false;
            o.pasteWorks = pasteLands;
        }));
        f.world().setModifiersShared(true);
        f.world().pasteboard().setItems(plainText(QStringLiteral("the host's own copy")));
        // From before the panel opens until after the send read the box.
        hostTypes(f.world(), 0.5, 1.5, 0.02, QStringLiteral("pn"));
        // And again while the message is typed, so the send fails there.
        if (!pasteLands)
            hostWritesNotes(f.world(), 2.0, 0.04, QStringLiteral("zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"));
        auto engine = f.engine();
        const EngineResult result = engine.send(QStringLiteral("Break until 11:00"), {}, false);

        EXPECT_TRUE(result.message.contains(QStringLiteral(", in the chat box when the chat opened, ")))
            << result.message.toStdString();
        EXPECT_FALSE(result.message.contains(QStringLiteral("you had typed")))
            << result.message.toStdString();
        EXPECT_EQ(f.world().pasteboard().string(), QStringLiteral("the host's own copy"));
        if (!f.call().composerText().isEmpty())
            EXPECT_TRUE(result.message.contains(QStringLiteral("chat box"))) << result.message.toStdString();
    }
}

// Where a button is pressed through the accessibility bus, the closed chat panel is opened and read
// while the keyboard is still the host's: what they type meanwhile stays in their own window, and
// the box holds only their own draft when the send reads it.
TEST(MeetSendHost, WherePressesNeedNoKeyboardThePanelOpensBeforeTheBrowserTakesTheHostsKeys)
{
    MeetFixture f(options([&](auto& o) {
        o.chatOpen = false;
        o.draft = QStringLiteral("my draft");
    }));
    f.world().setModifiersShared(true);
    f.world().setPressesByAction(true);
    f.world().pasteboard().setItems(plainText(QStringLiteral("the host's own copy")));
    // Until just before the panel has opened.
    const QString notesBefore = f.notesText();
    hostWritesNotes(f.world(), 0.0, 0.02, QStringLiteral("ok, next slide\n"));
    auto engine = f.engine();
    const QString text = QStringLiteral("Break until 11:00");
    const EngineResult result = engine.send(text, {}, false);

    EXPECT_EQ(result, EngineResult::success(sent));
    EXPECT_EQ(f.notesText(), notesBefore + QStringLiteral("ok, next slide"));
    EXPECT_EQ(f.call().posted(), QStringList { text });
    EXPECT_EQ(f.call().composerText(), QStringLiteral("my draft"));
    EXPECT_EQ(f.world().pasteboard().string(), QStringLiteral("the host's own copy"));
}

// Another program holding the keyboard (a password prompt, a menu) would take every key the send
// makes: none is made. A hold that ends within a moment is waited out; a longer one fails the send
// before anything is touched, and one that begins once the browser is in front stops it at its
// first key. The sentence says why, and the host's text stays in the box.
TEST(MeetSendHost, NoKeyIsMadeWhileAnotherProgramHoldsTheKeyboard)
{
    struct Case {
        double from;
        double until;
        bool posts;
    };
    for (const Case& c :
        { Case { 0, 1, true }, Case { 0, 3, false }, Case { 0, 10, false }, Case { 0.7, 10, false } }) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.until) + " s");
        MeetFixture f(options([](auto& o) { o.draft = QStringLiteral("keep this"); }));
        f.world().holdKeyboardElsewhere(c.from, c.until);
        auto engine = f.engine();

        const EngineResult result = engine.send(QStringLiteral("Welcome, everyone!"), {}, false);
        for (const auto& key : f.world().postedKeys()) {
            EXPECT_TRUE(key.at < c.from || key.at >= c.until) << "a key made at " << key.at << " s";
        }
        EXPECT_EQ(f.front(), f.notes());
        EXPECT_EQ(f.call().composerText(), QStringLiteral("keep this"));
        if (c.posts) {
            EXPECT_EQ(result, EngineResult::success(sent));
            EXPECT_EQ(f.call().posted(), QStringList { QStringLiteral("Welcome, everyone!") });
        } else {
            EXPECT_EQ(result,
                EngineResult::failure(ResultCode::sendFailed,
                    QStringLiteral("Another program is holding the keyboard — nothing sent")));
            EXPECT_TRUE(f.call().posted().isEmpty());
        }
    }
}

namespace {

// Whether `typed`, read in order, is what the host's window got with what reached the browser
// (`elsewhere`) in one place among it: their letters are all there, in order, none twice.
bool accountedFor(const QString& typed, const QString& window, const QString& elsewhere)
{
    for (qsizetype split = 0; split <= window.size(); ++split) {
        if (window.left(split) + elsewhere + window.mid(split) == typed)
            return true;
    }
    return false;
}

QString withoutSpaces(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// What the sentence quotes of the host's letters that went into the chat box; empty when none.
QString quotedTyping(const QString& sentence)
{
    const QString head = QStringLiteral("went into the Meet chat box: “");
    const qsizetype at = sentence.indexOf(head);
    if (at < 0)
        return {};
    const qsizetype from = at + head.size();
    return sentence.mid(from, sentence.lastIndexOf(u'”') - from);
}

} // namespace

// Where the host's keys reach the browser while it has the keyboard, whatever they type meanwhile,
// at any pace and from any moment, every letter of theirs is in their own window or quoted in the
// sentence, in order: the browser says what went into the chat box, whatever became of it there
// (posted, erased by the send, left in the box).
TEST(MeetSendHost, WhereTheHostsKeysReachTheBrowserEveryLetterOfTheirsIsAccountedFor)
{
    const QString text = QStringLiteral("Break until 11:00");
    const int seeds = qEnvironmentVariableIntValue("LARKSPAN_SEQUENCE_SEEDS") > 0
        ? qEnvironmentVariableIntValue("LARKSPAN_SEQUENCE_SEEDS")
        : 60;
    int reachedBrowser = 0;
    for (int seed = 1; seed <= seeds; ++seed) {
        QRandomGenerator random(seed);
        const bool chatOpen = random.bounded(3) != 0;
        const QString draft = random.bounded(2) ? QStringLiteral("my draft") : QString();
        // The page may take a moment to post after Return: the browser has the keyboard meanwhile.
        const double postDelay = random.bounded(0.1);
        const double from = random.bounded(0.6);
        const double every = 0.005 + random.bounded(0.05);
        QString notes;
        for (int i = 0, n = 8 + random.bounded(30); i < n; ++i)
            notes += random.bounded(6) == 0 ? QChar(u'\n') : QChar(u'a' + random.bounded(26));
        SCOPED_TRACE(QStringLiteral(
            "seed %1: chat %2, draft “%3”, posts after %7 s, typing from %4 s every %5 s: “%6”")
                         .arg(seed)
                         .arg(chatOpen ? "open" : "closed", draft)
                         .arg(from)
                         .arg(every)
                         .arg(QString(notes).replace(u'\n', u'⏎'))
                         .arg(postDelay)
                         .toStdString());
        MeetFixture f(options([&](auto& o) {
            o.chatOpen = chatOpen;
            o.draft = draft;
            o.postDelay = postDelay;
        }));
        f.world().setModifiersShared(true);
        f.world().setPressesByAction(true);
        f.world().pasteboard().setItems(plainText(QStringLiteral("the host's own copy")));
        const QString notesBefore = f.notesText();
        hostWritesNotes(f.world(), from, every, notes);
        auto engine = f.engine();
        const qsizetype keysBefore = static_cast<qsizetype>(f.world().postedKeys().size());
        const EngineResult result = engine.send(text, {}, false);
        const auto sendsKeys = f.world().postedKeys();
        f.clock().advance(10);

        // The page here is slow to take a post, and a Return of theirs meanwhile posts again: only
        // what is sure of any page is asked of the sentence.
        EXPECT_TRUE(!result.ok || f.call().posted().contains(text)) << result.message.toStdString();
        EXPECT_FALSE(result.message.contains(QStringLiteral("nothing sent")) && !f.call().posted().isEmpty());
        // Every letter is in their window or in the quote of what went into the box, in order.
        const QString quoted = quotedTyping(result.message);
        const QString typed = withoutSpaces(notes);
        const QString inWindow = withoutSpaces(f.notesText().mid(notesBefore.size()));
        EXPECT_TRUE(accountedFor(typed, inWindow, withoutSpaces(quoted)))
            << "typed “" << typed.toStdString() << "”, their window got “" << inWindow.toStdString()
            << "”: " << result.message.toStdString();
        reachedBrowser += quoted.isEmpty() ? 0 : 1;
        // No Control of the send's meets their keys.
        for (size_t k = static_cast<size_t>(keysBefore); k < sendsKeys.size(); ++k)
            EXPECT_FALSE(sendsKeys[k].flags.command) << "Control with key " << sendsKeys[k].key;
    }
    // The seeds must put the host's letters into the browser now and then, or nothing was tried.
    std::printf(
        "[measured] %d of %d sends had letters of the host's reach the browser\n", reachedBrowser, seeds);
    EXPECT_GT(reachedBrowser, 0);
}
