/*
 * Drives the engine's send() against a simulated Zoom meeting and checks both what it reports and
 * what it leaves behind. The usual case builds a meeting from adjusted options, may inject faults
 * by tag, sends once, then compares the result with the posted messages and the text left in the
 * composer. Waits are measured on the simulation's manual clock, so limits of several seconds are
 * simulated time. The last case steps inside send() and scans a hand-extended element tree
 * directly, to pin down the depth rules.
 */
#include "zoom_sim_fixture.h"

#include "temp_home.h"

#include <gtest/gtest.h>

using namespace larkspan;
using larkspan::testing::ZoomSim;

namespace {

const QString everyone = QStringLiteral("Everyone");

QString selectors()
{
    return larkspan::testing::fixturePath(QStringLiteral("sim/selectors.json"));
}

// Starts with the chat open, which most cases want, and applies the change last so that a case can
// close it again.
sim::ZoomMeetingOptions options(const std::function<void(sim::ZoomMeetingOptions&)>& change = {})
{
    sim::ZoomMeetingOptions o;
    o.chatOpen = true;
    if (change)
        change(o);
    return o;
}

} // namespace

// The send delay leaves the message in the box for half a simulated second, so the engine has to
// wait for it to go before it writes the draft back. The line ending is posted exactly as given.
TEST(ZoomSend, PostsThroughAChatOpenedFromTheMenuAndPutsTheDraftBack)
{
    ZoomSim sim(selectors(), options([](auto& o) {
        o.chatOpen = false;
        o.draft = QStringLiteral("half a reply");
        o.sendDelay = 0.5;
    }));
    const auto result = sim.engine().send(QStringLiteral("Welcome, everyone!\r\n"), everyone, false);
    EXPECT_EQ(result, EngineResult::success(QStringLiteral("Sent to Zoom chat")));
    EXPECT_TRUE(sim.zoom().chatOpen());
    EXPECT_EQ(sim.zoom().posted(), QStringList { QStringLiteral("Welcome, everyone!\r\n") });
    EXPECT_EQ(sim.world().transcript().size(), 1);
    EXPECT_TRUE(sim.world().transcript().value(0).startsWith(QStringLiteral("Welcome, everyone!")));
    EXPECT_EQ(sim.zoom().composerText(), QStringLiteral("half a reply"));
}

TEST(ZoomSend, AnEmptyDraftIsNotWrittenBackAfterASend)
{
    ZoomSim sim(selectors(), options());
    int valueSets = 0;
    // Counts writes to the composer. The hook already on the node is kept and called, because
    // replacing it would cut the simulation off from its own reaction to a new value.
    sim.world().update(*sim.world().byTag(QStringLiteral("zoom.composer")), [&](sim::Node& n) {
        auto before = n.onValueSet;
        n.onValueSet = [&valueSets, before] {
            ++valueSets;
            if (before)
                before();
        };
    });
    EXPECT_TRUE(sim.engine().send(QStringLiteral("Hi"), everyone, false).ok);
    // Writing the empty draft back as well would make this 2.
    EXPECT_EQ(valueSets, 1) << "only the message itself was placed";
    EXPECT_EQ(sim.zoom().composerText(), QString());
}

// Success here depends on the second, deeper scan, as the option puts the composer out of the
// first one's reach.
TEST(ZoomSend, FindsAComposerBelowTheQuickScanWithTheDeepScan)
{
    ZoomSim sim(selectors(), options([](auto& o) { o.composerDeep = true; }));
    EXPECT_TRUE(sim.engine().send(QStringLiteral("Deep hello"), everyone, false).ok);
    EXPECT_EQ(sim.zoom().posted(), QStringList { QStringLiteral("Deep hello") });
}

TEST(ZoomSend, RefusesAChatAddressedToOnePerson)
{
    ZoomSim sim(selectors(), options([](auto& o) { o.recipient = QStringLiteral("Dana Whitfield"); }));
    const auto result = sim.engine().send(QStringLiteral("Slides are up"), everyone, false);
    EXPECT_EQ(result,
        EngineResult::failure(ResultCode::wrongRecipient,
            QStringLiteral("Zoom's chat is addressed to one person, not \"Everyone\" — nothing sent. Switch "
                           "Zoom's To: back to Everyone, or if Zoom runs in another language, type the word "
                           "it shows into Settings → General.")));
    EXPECT_TRUE(sim.zoom().posted().isEmpty());
    EXPECT_TRUE(sim.world().transcript().isEmpty());
}

TEST(ZoomSend, RecipientRowRules)
{
    struct Case {
        QString shown; // what the "To:" row shows
        QString configured;
        bool posts;
    };
    const std::vector<Case> cases {
        { QStringLiteral("Todos"), everyone, true }, // a variant of "Everyone"
        { QStringLiteral("Todos"), QStringLiteral("Todos"), true },
        { QStringLiteral("todos"), QStringLiteral("Todos"), false }, // case counts
        { QStringLiteral("Everyone"), QStringLiteral("Todos"), false }, // variants only for "Everyone"
        { QStringLiteral("Todos "), QStringLiteral("Todos"), false }, // spaces count
    };
    for (const auto& c : cases) {
        ZoomSim sim(selectors(), options([&](auto& o) { o.recipient = c.shown; }));
        const auto result = sim.engine().send(QStringLiteral("Hi"), c.configured, false);
        EXPECT_EQ(result.ok, c.posts) << c.shown.toStdString() << " / " << c.configured.toStdString();
        EXPECT_EQ(result.code, c.posts ? 0 : 5);
    }
}

// The chat is addressed to one person in both rounds, so the label alone decides. With spaces and
// a tab around it, "To:" still marks a recipient row and the send is refused with 5. With a line
// break after it, the text is not taken for the label, no row is seen, and the message is posted.
TEST(ZoomSend, RecipientLabelCountsWithSpacesAndTabsButNotWithALineBreak)
{
    for (const auto& [label, blocked] : std::vector<std::pair<QString, bool>> {
             { QStringLiteral(" \tTo: "), true }, { QStringLiteral("To:\n"), false } }) {
        ZoomSim sim(selectors(), options([](auto& o) { o.recipient = QStringLiteral("Dana Whitfield"); }));
        // The row's label is the first static text of the compose area.
        const auto recipient = *sim.world().byTag(QStringLiteral("zoom.recipient"));
        const auto compose = sim.world().node(recipient)->parent;
        sim.world().setValue(sim.world().children(compose).front(), ax::Value(label));
        EXPECT_EQ(sim.engine().send(QStringLiteral("Hi"), everyone, false).code, blocked ? 5 : 0)
            << label.toStdString();
    }
}

// Without a row there is no recipient to compare, so the configured name does not hold the send
// back.
TEST(ZoomSend, AOneToOneChatWithoutAToRowPosts)
{
    ZoomSim sim(selectors(), options([](auto& o) { o.recipientRow = false; }));
    EXPECT_TRUE(sim.engine().send(QStringLiteral("Hi"), everyone, false).ok);
}

TEST(ZoomSend, AComposerThatRefusesTheTextFailsAndKeepsTheDraft)
{
    for (auto fault :
        { sim::Faults::ValueSet::refused, sim::Faults::ValueSet::ignored, sim::Faults::ValueSet::altered }) {
        ZoomSim sim(selectors(), options([](auto& o) { o.draft = QStringLiteral("my draft"); }));
        sim.setFaults(QStringLiteral("zoom.composer"), [&](sim::Faults& f) { f.valueSet = fault; });
        const double before = sim.clock().now();
        const auto result = sim.engine().send(QStringLiteral("Hello there"), everyone, false);
        EXPECT_EQ(result,
            EngineResult::failure(ResultCode::sendFailed,
                QStringLiteral("Couldn't place the message in Zoom's chat box — nothing sent")));
        EXPECT_GE(sim.clock().now() - before, 1.5);
        EXPECT_TRUE(sim.zoom().posted().isEmpty());
        // This fault costs each write its last character. The message lands damaged, the engine
        // then puts back "my draft", and that write loses its final letter too, leaving "my draf".
        // Under the other two faults the draft was never replaced.
        if (fault == sim::Faults::ValueSet::altered) // the only fault under which a set lands at all
            EXPECT_EQ(sim.zoom().composerText(), QStringLiteral("my draf"));
        else
            EXPECT_EQ(sim.zoom().composerText(), QStringLiteral("my draft"));
    }
}

// A chat box whose text cannot be read may hold the host's half-typed reply: it is not written.
TEST(ZoomSend, AChatBoxThatCannotBeReadIsLeftAlone)
{
    ZoomSim sim(selectors(), options([](auto& o) { o.draft = QStringLiteral("my half-typed reply"); }));
    // Only the accessibility read of the value times out; composerText() still sees the real text,
    // which lets the end of the test prove that it survived.
    sim.setFaults(QStringLiteral("zoom.composer"),
        [](sim::Faults& f) { f.timeoutAttributes.insert(QStringLiteral("AXValue")); });
    int valueSets = 0;
    sim.world().update(*sim.world().byTag(QStringLiteral("zoom.composer")),
        [&](sim::Node& n) { n.onValueSet = [&valueSets] { ++valueSets; }; });
    EXPECT_EQ(sim.engine().send(QStringLiteral("Hello there"), everyone, false),
        EngineResult::failure(ResultCode::sendFailed,
            QStringLiteral("Couldn't read Zoom's chat box — nothing sent, in case it holds text you typed")));
    EXPECT_EQ(valueSets, 0);
    EXPECT_TRUE(sim.zoom().posted().isEmpty());
    EXPECT_EQ(sim.zoom().composerText(), QStringLiteral("my half-typed reply"));
}

// After a successful send the box is already empty, so an empty draft needs no write. Here the
// message is still sitting in it, and skipping the empty draft would leave "Hello" behind for the
// host to send by accident.
TEST(ZoomSend, ASendButtonThatFailsPutsEvenAnEmptyDraftBack)
{
    ZoomSim sim(selectors(), options());
    sim.setFaults(
        QStringLiteral("zoom.sendButton"), [](sim::Faults& f) { f.pressError = ax::Error::cannotComplete; });
    EXPECT_EQ(sim.engine().send(QStringLiteral("Hello"), everyone, false),
        EngineResult::failure(
            ResultCode::sendFailed, QStringLiteral("Couldn't press Zoom's Send button — nothing sent")));
    EXPECT_EQ(sim.zoom().composerText(), QString());
    EXPECT_TRUE(sim.zoom().posted().isEmpty());
}

// A negative delay means the message never leaves the box. After at least 4 simulated seconds the
// engine cannot tell whether the send went through, so it reports that and does not write the
// draft over the message.
TEST(ZoomSend, ASendThatNeverClearsIsCode7AndTheComposerIsLeftAlone)
{
    ZoomSim sim(selectors(), options([](auto& o) {
        o.draft = QStringLiteral("my draft");
        o.sendDelay = -1;
    }));
    const double before = sim.clock().now();
    EXPECT_EQ(sim.engine().send(QStringLiteral("Hello"), everyone, false),
        EngineResult::failure(ResultCode::notConfirmed,
            QStringLiteral("Zoom didn't confirm the send — check the meeting chat before trying again")));
    EXPECT_GE(sim.clock().now() - before, 4.0);
    EXPECT_EQ(sim.zoom().composerText(), QStringLiteral("Hello"));
}

TEST(ZoomSend, MissingPiecesOfTheChat)
{
    struct Case {
        const char* name;
        std::function<void(sim::ZoomMeetingOptions&)> change;
        EngineResult expected;
        // The least simulated time the failure must take. The chat gets 5 seconds to appear,
        // whether or not a menu command was there to open it; 0 sets no lower limit.
        double minimumWait;
    };
    const std::vector<Case> cases {
        { "no menu command",
            [](auto& o) {
                o.chatOpen = false;
                o.chatMenuItem = false;
            },
            EngineResult::failure(ResultCode::notFound,
                QStringLiteral("Couldn't open Zoom's meeting chat — it may be turned off for this meeting")),
            5.0 },
        { "chat never opens",
            [](auto& o) {
                o.chatOpen = false;
                o.chatOpenDelay = -1;
            },
            EngineResult::failure(ResultCode::notFound,
                QStringLiteral("Couldn't open Zoom's meeting chat — it may be turned off for this meeting")),
            5.0 },
        { "no chat box", [](auto& o) { o.composer = false; },
            EngineResult::failure(ResultCode::notFound, QStringLiteral("Couldn't find Zoom's chat box")), 0 },
        { "no send button", [](auto& o) { o.sendButton = false; },
            EngineResult::failure(ResultCode::sendFailed, QStringLiteral("Couldn't find Zoom's Send button")),
            0 },
        { "no meeting", [](auto& o) { o.meetingLive = false; },
            EngineResult::failure(ResultCode::noMeeting, QStringLiteral("No active Zoom meeting detected")),
            0 },
    };
    for (const auto& c : cases) {
        ZoomSim sim(selectors(), options(c.change));
        const double before = sim.clock().now();
        EXPECT_EQ(sim.engine().send(QStringLiteral("Hi"), everyone, false), c.expected) << c.name;
        EXPECT_GE(sim.clock().now() - before, c.minimumWait) << c.name;
        EXPECT_TRUE(sim.world().transcript().isEmpty()) << c.name;
    }
}

// Two failures that come before any chat is looked at: code 2 when Zoom is not running and code 10
// without the accessibility permission. The first fixture holds no meeting, so zoom() must not be
// called on it.
TEST(ZoomSend, NotRunningAndNoPermission)
{
    {
        auto sim = ZoomSim::withoutZoom(selectors());
        EXPECT_EQ(sim->engine().send(QStringLiteral("Hi"), everyone, false).code, 2);
    }
    {
        ZoomSim sim(selectors(), options());
        sim.world().setTrusted(false);
        EXPECT_EQ(sim.engine().send(QStringLiteral("Hi"), everyone, false).code, 10);
        EXPECT_TRUE(sim.zoom().posted().isEmpty());
    }
}

// Text made up only of spaces, tabs and line breaks counts as empty. A dry run places no text, so
// the same kind of input passes there.
TEST(ZoomSend, EmptyTextIsRefusedButADryRunGoesOn)
{
    ZoomSim sim(selectors(), options());
    EXPECT_EQ(sim.engine().send(QStringLiteral(" \n\t\r\n "), everyone, false),
        EngineResult::failure(
            ResultCode::nothingChanged, QStringLiteral("Refusing to send an empty message")));
    EXPECT_TRUE(sim.engine().send(QStringLiteral(" \n "), everyone, true).ok);
}

// A dry run stops short of the composer's text and the Send button, yet the recipient check still
// applies: a chat addressed to one person gives code 5, as a real send would. The success wording
// depends on whether a recipient row was seen.
TEST(ZoomSend, DryRunsInBothWordingsPostNothingAndNeedNoSendButton)
{
    {
        ZoomSim sim(selectors(), options([](auto& o) {
            o.sendButton = false;
            o.draft = QStringLiteral("keep me");
        }));
        EXPECT_EQ(sim.engine().send(QStringLiteral("Hi"), everyone, true),
            EngineResult::success(
                QStringLiteral("Test passed — found your meeting, the chat, and recipient \"Everyone\"")));
        EXPECT_EQ(sim.zoom().composerText(), QStringLiteral("keep me"));
    }
    {
        ZoomSim sim(selectors(), options([](auto& o) {
            o.recipientRow = false;
            o.chatOpen = false;
        }));
        EXPECT_EQ(sim.engine().send(QStringLiteral("Hi"), everyone, true),
            EngineResult::success(QStringLiteral(
                "Test passed — found your meeting and the chat (1:1, so there's no recipient to choose)")));
        EXPECT_TRUE(sim.zoom().chatOpen()) << "a dry run may open the chat";
        EXPECT_TRUE(sim.zoom().posted().isEmpty());
    }
    {
        ZoomSim sim(selectors(), options([](auto& o) { o.recipient = QStringLiteral("Dana Whitfield"); }));
        EXPECT_EQ(sim.engine().send(QStringLiteral("Hi"), everyone, true).code, 5);
    }
}

// Depth counts from 1 for the chat window's direct children. Among composers the smallest depth
// wins, and at equal depth the one met first stays. Recipient texts have their own limit, lowered
// to 5 here, which holds even while the same scan goes deeper for the composer.
TEST(ZoomSend, ScanPrefersTheShallowestChatBoxAndLimitsRecipientTexts)
{
    ZoomSim sim(selectors(), options([](auto& o) { o.recipientRow = false; }),
        [](SelectorPack& p) { p.depths.recipientMax = 5; });
    auto engine = sim.engine();
    // A false result means the connection succeeded; the chat window is asked for only after that.
    ASSERT_FALSE(engine.connect());
    const auto chat = engine.chatWindow();
    auto& w = sim.world();
    const auto chatId = *w.byTag(QStringLiteral("zoom.chatWindow"));
    // Two more chat boxes at depth 1; the first at that depth wins over the deeper real one.
    const auto first
        = w.add(chatId, sim::NodeSpec::of(QStringLiteral("AXTextField")).withTag(QStringLiteral("first")));
    w.add(chatId, sim::NodeSpec::of(QStringLiteral("AXTextArea")));
    // A recipient label one below recipientMax is never read, however deep the scan goes.
    sim::NodeId holder = chatId;
    // Five nested groups take depths 1 to 5, so the label added inside the last one sits at depth
    // 6, just out of reach. The label added later goes into the group at depth 4 and so sits at 5,
    // the last depth that is read.
    for (qint64 d = 1; d <= sim.pack().depths.recipientMax; ++d)
        holder = w.add(holder, sim::NodeSpec::of(QStringLiteral("AXGroup")));
    w.add(holder,
        sim::NodeSpec::of(QStringLiteral("AXStaticText")).withValue(ax::Value(QStringLiteral("To:"))));

    ZoomEngine::ScanResult scan;
    engine.scanNode(chat, 1, sim.pack().depths.composerMax, everyone, scan);
    EXPECT_EQ(scan.composer, sim.element(first));
    EXPECT_EQ(scan.composerDepth, 1);
    EXPECT_TRUE(scan.sendButton);
    EXPECT_FALSE(scan.sawRecipientRow);
    // At recipientMax itself it is read.
    w.add(w.node(holder)->parent,
        sim::NodeSpec::of(QStringLiteral("AXStaticText")).withValue(ax::Value(QStringLiteral("To:"))));
    // A scan adds to the result it is given, so the second one starts from a new object.
    ZoomEngine::ScanResult again;
    engine.scanNode(chat, 1, sim.pack().depths.composerMax, everyone, again);
    EXPECT_TRUE(again.sawRecipientRow);
    // The three outcomes seen in the cases above: no row lets the send through, a row with another
    // name stops it, and a row with the right name lets it through.
    EXPECT_FALSE(recipientGuard::blocks(false, false));
    EXPECT_TRUE(recipientGuard::blocks(true, false));
    EXPECT_FALSE(recipientGuard::blocks(true, true));
}
