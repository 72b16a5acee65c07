/*
 * Runs the Meet engine's send() against a simulated call, desktop, clock and pasteboard, and
 * checks both the result handed back and the state the world is left in. Each test builds a
 * fixture from call options, prepares the pasteboard, faults or timed events, creates the engine
 * and then sends. Time is virtual and moves on while send() waits, so anything meant to happen in
 * the middle of a send has to be scheduled with after() before the call. The host's notes, the
 * front application and the pasteboard are checked beside the posted messages because a send
 * borrows keyboard focus and pasteboard from the host.
 */
#include "meet_fixture.h"

#include "platform/pasteboard.h"

#include <gtest/gtest.h>

using namespace larkspan;
using larkspan::testing::MeetFixture;

namespace {

// These sentences are part of the expected EngineResult, so rewording one in the engine means
// changing it here too.
const QString sent = QStringLiteral("Sent to Google Meet chat");
// Expected when the message was posted but the transcript does not show it; it is still a success,
// only a less certain one.
const QString sentUnseen = QStringLiteral("Sent to Google Meet chat — worth a glance to confirm it posted");
// Also the opening of the two longer messages in the stolen-focus test, so all three change
// together.
const QString couldNotFocus = QStringLiteral("Could not focus the Meet chat box");

// Starts from the simulator's defaults, so a test names only the conditions it depends on.
sim::MeetCallOptions options(const std::function<void(sim::MeetCallOptions&)>& change = {})
{
    sim::MeetCallOptions o;
    // Calling an empty std::function throws std::bad_function_call, so options() without an
    // argument has to skip the call.
    if (change)
        change(o);
    return o;
}

platform::PasteboardSnapshot plainText(const QString& text)
{
    return { { { QStringLiteral("text/plain"), text.toUtf8() } } };
}

} // namespace

TEST(MeetSend, PastesPressesReturnAndGivesTheFocusBack)
{
    MeetFixture f;
    // The send pastes through this same pasteboard; putting something there first is what lets the
    // last check show that it was given back.
    f.world().pasteboard().setItems(plainText(QStringLiteral("the host's own copy")));
    auto engine = f.engine();

    // Only this test fills the second argument. The message is still posted to the call's chat and
    // the result is the same sentence as with an empty one.
    const auto result = engine.send(QStringLiteral("Welcome, everyone!"), QStringLiteral("Someone"), false);

    EXPECT_EQ(result, EngineResult::success(sent));
    EXPECT_EQ(f.call().posted(), QStringList { QStringLiteral("Welcome, everyone!") });
    EXPECT_TRUE(f.call().chatOpen()) << "the panel the engine opened stays open";
    EXPECT_EQ(f.front(), f.notes());
    // Unchanged notes show that none of the send's keystrokes, Return included, ended up in the
    // host's other application.
    EXPECT_EQ(f.notesText(), QStringLiteral("agenda"));
    EXPECT_EQ(f.world().pasteboard().string(), QStringLiteral("the host's own copy"));
}

TEST(MeetSend, TypesWhenThePasteDoesNotLandKeepingLinesInOneMessage)
{
    MeetFixture f(options([](auto& o) {
        o.chatOpen = true;
        // With the paste failing, the engine has to fall back to typing. A plain Return typed for
        // the inner line break would post the first line on its own.
        o.pasteWorks = false;
    }));
    auto engine = f.engine();

    // CR LF and trailing blanks count as placed: the box's text is compared in normal form.
    const auto result
        = engine.send(QStringLiteral("Break until 11:00\nthen we meet again in room B \r\n"), {}, false);

    EXPECT_EQ(result, EngineResult::success(sent));
    // A single entry proves the two lines stayed together. The inner line break is kept, while the
    // trailing space, CR and LF are gone.
    EXPECT_EQ(
        f.call().posted(), QStringList { QStringLiteral("Break until 11:00\nthen we meet again in room B") });
    EXPECT_EQ(f.notesText(), QStringLiteral("agenda"));
}

TEST(MeetSend, TheTranscriptDecidesBetweenTheTwoSuccessSentences)
{
    const QString longText
        = QStringLiteral("Slides are here: https://example.org/slides/workshop-2025 (PDF)");
    struct Case {
        bool transcriptShows;
        QString message;
    };
    for (const Case& c : { Case { true, sent }, Case { false, sentUnseen } }) {
        // The message is posted in both cases and only its appearance in the transcript differs,
        // so a missing transcript entry must soften the wording and not turn the send into a
        // failure.
        MeetFixture f(options([&](auto& o) { o.transcriptShows = c.transcriptShows; }));
        auto engine = f.engine();
        EXPECT_EQ(engine.send(longText, {}, false), EngineResult::success(c.message));
        EXPECT_EQ(f.call().posted(), QStringList { longText });
    }
}

TEST(MeetSend, AMessageShownWithItsLineBreaksAsSpacesCountsAsSeen)
{
    MeetFixture f(options([](auto& o) { o.transcriptJoinsLines = true; }));
    auto engine = f.engine();
    // The empty line and the double space cover runs of whitespace as well as a single break. The
    // posted text must still match exactly, so any normalising may serve the comparison only.
    const QString twoLines = QStringLiteral("Break until 11:00\n\nthen  room B");
    EXPECT_EQ(engine.send(twoLines, {}, false), EngineResult::success(sent));
    EXPECT_EQ(f.call().posted(), QStringList { twoLines });
}

TEST(MeetSend, Failures)
{
    struct Case {
        const char* name;
        sim::MeetCallOptions options;
        // Runs after the fixture is built, for conditions set on the simulated world and not
        // through the call options; most cases leave it empty.
        std::function<void(MeetFixture&)> setUp;
        ResultCode code;
        QString message;
    };
    // The cases follow the progress of a send: finding the tab, checking the call, opening the
    // chat, focusing the box, and finally seeing it clear after Return.
    const Case cases[] = {
        { "no Meet tab", options([](auto& o) { o.meetWindow = false; }), {}, ResultCode::noMeeting,
            "No Google Meet tab is open and active in a supported browser" },
        { "no supported browser", options([](auto& o) { o.browser = QStringLiteral("org.mozilla.firefox"); }),
            {}, ResultCode::noMeeting, "No Google Meet tab is open and active in a supported browser" },
        { "not in a call", options([](auto& o) { o.inCallDelay = 2.0; }), {}, ResultCode::noMeeting,
            "That Google Meet tab isn't in a call right now" },
        // The leave button alone shows the call is live.
        { "no chat button", options([](auto& o) { o.chatToggle = false; }), {}, ResultCode::notFound,
            "Couldn't find Meet's chat button — make sure you've joined the call" },
        { "chat button outside the window", options([](auto& o) { o.toggleOutside = true; }), {},
            ResultCode::notFound, "Could not click Meet's chat button" },
        { "panel never opens", options([](auto& o) { o.panelDelay = -1; }), {}, ResultCode::notFound,
            "Meet chat composer not found" },
        { "chat box without a size", options([](auto& o) { o.chatOpen = true; }),
            [](MeetFixture& f) {
                sim::Faults faults;
                faults.noSize = true;
                // The fault is tied to the chat box alone, so the box is still found and the
                // expected failure is about focus, not about a missing composer.
                f.world().setFaults(QStringLiteral("meet.composer"), faults);
            },
            ResultCode::sendFailed, couldNotFocus },
        { "Return ignored", options([](auto& o) { o.returnPosts = false; }), {}, ResultCode::notConfirmed,
            "Send not confirmed — the Meet chat box did not clear" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeetFixture f(c.options);
        if (c.setUp)
            c.setUp(f);
        auto engine = f.engine();
        EXPECT_EQ(engine.send(QStringLiteral("Hello"), {}, false), EngineResult::failure(c.code, c.message));
        EXPECT_TRUE(f.call().posted().isEmpty());
        // Focus has to go back to the host's application on failure too, however far the send got.
        EXPECT_EQ(f.front(), f.notes());
        EXPECT_EQ(f.notesText(), QStringLiteral("agenda"));
        if (c.options.toggleOutside) {
            EXPECT_TRUE(f.world().clicks().empty()) << "a click outside the call's window could hit anything";
        }
    }
}

TEST(MeetSend, TheInCallMarkerMayComeLateButSendNeverTrustsAnEarlierCall)
{
    // A marker 1.2 seconds late is accepted, while the Failures test expects a delay of 2.0 to be
    // refused, so the engine's patience has to end between the two.
    MeetFixture f(options([](auto& o) { o.inCallDelay = 1.2; }));
    auto engine = f.engine();
    EXPECT_EQ(engine.send(QStringLiteral("Hi"), {}, false), EngineResult::success(sent));
    EXPECT_TRUE(MeetEngine::warmedBrowsers().isEmpty()) << "only the availability check warms a browser";
}

TEST(MeetSend, EmptyTextIsRefusedExceptInADryRun)
{
    MeetFixture f;
    auto engine = f.engine();
    // The virtual clock stands still unless something waits, so comparing the two readings exactly
    // is sound.
    const double start = f.clock().now();
    // Text made only of blanks, tabs and line breaks counts as empty.
    EXPECT_EQ(engine.send(QStringLiteral(" \n\t "), {}, false),
        EngineResult::failure(
            ResultCode::nothingChanged, QStringLiteral("Refusing to send an empty message")));
    EXPECT_EQ(f.clock().now(), start) << "refused before looking for the browser";

    EXPECT_EQ(engine.send(QString(), {}, true),
        EngineResult::success(QStringLiteral(
            "Test passed — found your Meet call and its chat (Meet chat always goes to everyone)")));
    // A dry run is not free of effects: it opens the chat panel and leaves it open.
    EXPECT_TRUE(f.call().chatOpen());
    EXPECT_TRUE(f.call().posted().isEmpty());
    EXPECT_EQ(f.call().composerText(), QString()) << "a dry run types nothing";
    EXPECT_EQ(f.front(), f.notes());
}

TEST(MeetSend, ABrowserAlreadyInFrontStaysInFront)
{
    // Without the notes application the browser is in front from the start, so handing focus back
    // must not push it behind anything.
    MeetFixture f(options(), /*withNotes=*/false);
    auto engine = f.engine();
    EXPECT_EQ(engine.send(QStringLiteral("Hi"), {}, false), EngineResult::success(sent));
    EXPECT_EQ(f.front(), f.call().pid());
}

TEST(MeetSend, TheWholePasteboardComesBackOnlyWhileItStillHoldsTheEnginesText)
{
    const platform::PasteboardSnapshot image {
        { { QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\n-pixels", 17) } }
    };
    // Two forms of the same copy: putting back only the plain string would lose the HTML and fail
    // the comparison.
    const platform::PasteboardSnapshot richCopy {
        { { QStringLiteral("text/html"), QByteArray("<b>notes</b>") },
            { QStringLiteral("text/plain"), QByteArray("notes") } }
    };
    struct Case {
        const char* name;
        platform::PasteboardSnapshot before;
        bool pasteWorks;
        bool hostCopiesMeanwhile;
    };
    const Case cases[] = {
        { "an image", image, true, false },
        { "rich text with its plain form", richCopy, true, false },
        { "nothing", {}, true, false },
        { "an image, the text typed", image, false, false },
        { "the host copies during the send", image, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeetFixture f(options([&](auto& o) {
            o.chatOpen = true;
            o.pasteWorks = c.pasteWorks;
        }));
        auto& pasteboard = f.world().pasteboard();
        pasteboard.setItems(c.before);
        const auto hostsCopy = plainText(QStringLiteral("copied mid-send"));
        // This case turns the paste off to keep the engine waiting at 2.5; with a working paste,
        // Return is already due soon after 1.58, going by the stolen-focus test.
        if (c.hostCopiesMeanwhile) // while the engine waits for its paste to land
            f.world().after(2.5, [&] { pasteboard.setItems(hostsCopy); });
        auto engine = f.engine();
        EXPECT_EQ(engine.send(QStringLiteral("Hello"), {}, false), EngineResult::success(sent));
        // A copy made during the send is newer than the saved one, so restoring the saved image
        // over it would destroy the host's work.
        EXPECT_EQ(pasteboard.snapshot().items, (c.hostCopiesMeanwhile ? hostsCopy : c.before).items);
    }
}

// If the browser loses the front during a send, the next keys would go to another application:
// the engine stops before each burst of keys instead, and says what the chat box was left holding.
TEST(MeetSend, TheFocusStolenMidSendTypesNothingIntoTheOtherApplication)
{
    // Applies once some of the engine's text is in the box but Return has not been pressed, as the
    // host's next Return would post it.
    const QString messageInBox = couldNotFocus
        + QStringLiteral(" — nothing sent, but the chat box holds text you did not leave there: clear it "
                         "before pressing Return");
    const QString draftOnClipboard = couldNotFocus
        + QStringLiteral(" — nothing sent; the text you had typed in the chat box is on the clipboard");
    struct Case {
        const char* name;
        bool pasteWorks;
        double stealAt; // virtual seconds after the send starts
        // Text the host left in the box before the send. At 1.3 "my draft" is only selected and
        // survives in place; at 1.5 it has been deleted, so it must move to the pasteboard.
        QString draft;
        QString message;
    };
    // With a working paste, select-all has happened by 1.3, the delete by 1.5 and the paste by
    // 1.58. With a failing one, the engine is still waiting at 2.5 and starts typing between 3.85
    // and 3.97. These times depend on the engine's pauses: after changing a pause, choose them
    // again, or a case may hit a different gap and still pass because several share one message.
    const Case cases[] = {
        { "before the box is cleared", true, 1.0, {}, couldNotFocus },
        { "between select-all and delete", true, 1.3, {}, couldNotFocus },
        { "before the paste", true, 1.5, {}, couldNotFocus },
        { "before Return", true, 1.58, {}, messageInBox },
        { "while waiting for the paste to land", false, 2.5, {}, couldNotFocus },
        { "before the typing", false, 3.85, {}, couldNotFocus },
        { "during the typing", false, 3.97, {}, messageInBox },
        { "the host's text still in the box", true, 1.3, QStringLiteral("my draft"), couldNotFocus },
        { "the host's text cleared", true, 1.5, QStringLiteral("my draft"), draftOnClipboard },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeetFixture f(options([&](auto& o) {
            o.chatOpen = true;
            o.pasteWorks = c.pasteWorks;
            o.draft = c.draft;
        }));
        f.world().pasteboard().setItems(plainText(QStringLiteral("the host's own copy")));
        f.world().after(c.stealAt, [&] { f.world().activate(f.notes()); });
        auto engine = f.engine();

        EXPECT_EQ(engine.send(QStringLiteral("Hello"), {}, false),
            EngineResult::failure(ResultCode::sendFailed, c.message));
        EXPECT_EQ(f.notesText(), QStringLiteral("agenda"));
        EXPECT_TRUE(f.call().posted().isEmpty());
        EXPECT_EQ(f.front(), f.notes());
        // Lost from the box, the host's own text waits on the pasteboard instead of their copy.
        EXPECT_EQ(f.world().pasteboard().string(),
            c.message == draftOnClipboard ? c.draft : QStringLiteral("the host's own copy"));
    }
}

TEST(MeetSend, TextThatNeverLandsIsClearedAndNothingIsSent)
{
    // The same options lead to a successful typed send in the earlier typing test; here the moved
    // focus is what rules typing out.
    MeetFixture f(options([](auto& o) {
        o.chatOpen = true;
        o.pasteWorks = false;
    }));
    // The page moves the keyboard focus to its search field while the engine waits for its paste.
    const sim::NodeId window = f.tagged(QStringLiteral("meet.window"));
    // The field sits in the Meet window itself, so the browser stays in front and checking the
    // front application alone would not notice the move.
    const sim::NodeId search = f.world().add(window,
        sim::NodeSpec::of(QStringLiteral("AXTextField"))
            .withValue(ax::Value(QString()))
            .withFrame(QRectF(10, 10, 300, 30)));
    // At 2.0 the paste has been tried and typing has not begun, so the engine meets the moved
    // focus just when it would fall back to typing.
    f.world().after(2.0, [&] { f.world().setFocus(search); });
    auto engine = f.engine();

    EXPECT_EQ(engine.send(QStringLiteral("Hello"), {}, false),
        EngineResult::failure(ResultCode::sendFailed,
            QStringLiteral("Message could not be placed in the Meet chat box — nothing sent")));
    EXPECT_TRUE(f.call().posted().isEmpty());
    // Nothing is typed, selected or erased in a field the engine did not click.
    EXPECT_EQ(f.world().node(search)->spec.value.string(), QString());
    EXPECT_EQ(f.front(), f.notes());
}
