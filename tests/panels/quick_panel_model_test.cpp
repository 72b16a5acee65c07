/*
 * Checks the quick panel in two layers. The QuickPanelState tests fill a QuickPanelInputs by hand,
 * pass it to quickPanelState or a sibling free function and compare the result, so they need no
 * runner or event loop. The QuickPanelModelTest tests drive a QuickPanelModel over a
 * QuickPanelWorld: they change the store, staging area, radar, zoom or finder, or call the model
 * as the view would, let work finish with settle, pump or advance, and then read m.state() or what
 * the world recorded. Reading before that step can see the state from before the change.
 */
#include "panels/interface_links.h"
#include "panels/quick_panel_model.h"
#include "quick_panel_fixture.h"
#include "ui/desktop_offers.h"

#include <gtest/gtest.h>
#include <QTimeZone>

namespace larkspan {
namespace {

using testing::QuickPanelWorld;
using Kind = ZoomLink::State::Kind;

// Keeps the order of the rows, so one comparison checks both which rows are shown and where they
// stand.
QStringList rowIds(const QuickPanelState& s)
{
    QStringList ids;
    for (const QuickRowState& r : s.rows)
        ids << r.item.id;
    return ids;
}

// Returns a copy, so the row stays valid after the state it came from is gone. A missing id
// records a failure but does not stop the test; the caller then compares an empty row, and further
// mismatches may follow from that one cause.
QuickRowState rowFor(const QuickPanelState& s, const QString& id)
{
    for (const QuickRowState& r : s.rows) {
        if (r.item.id == id)
            return r;
    }
    ADD_FAILURE() << "no row " << id.toStdString();
    return {};
}

// Counts a signal's emissions.
struct Counter {
    // Passing context as the receiver ties the connection to this object: when the Counter goes
    // out of scope Qt drops the connection, and the lambda can't write to a dead n. Emissions
    // before construction are not counted, so create it just ahead of the steps to be measured.
    template <typename Sender, typename Signal> Counter(Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, &context, [this] { ++n; });
    }
    int count() const { return n; }
    QObject context;
    int n = 0;
};

// ---- the pure state

TEST(QuickPanelState, StatusDotFollowsPermissionConnectionAndMeeting)
{
    struct Case {
        bool trusted;
        bool connected;
        bool live;
        DotTone tone;
        bool able;
    };
    // Either permission or a connection is enough to act. Without both the dot is orange whatever
    // the meeting does; with one of them a live meeting makes it green and no meeting leaves it
    // dim.
    const Case cases[] = {
        { false, false, false, DotTone::orange, false },
        { false, false, true, DotTone::orange, false }, // a live meeting cannot be acted on
        { true, false, false, DotTone::dim, true },
        { true, false, true, DotTone::green, true },
        { false, true, false, DotTone::dim, true },
        { false, true, true, DotTone::green, true },
    };
    for (const Case& c : cases) {
        QuickPanelInputs in;
        in.axTrusted = c.trusted;
        in.zoomState = c.connected ? Kind::connected : Kind::unavailable;
        in.meetingLive = c.live;
        in.platformStatus = QStringLiteral("Zoom meeting detected");
        const StatusDotState dot = quickPanelState(in).dot;
        SCOPED_TRACE(::testing::Message() << c.trusted << c.connected << c.live);
        EXPECT_EQ(dot.tone, c.tone);
        EXPECT_EQ(dot.ableToAct, c.able);
        // The platform status reaches the tooltip unchanged only while the panel can act.
        // Otherwise a fixed sentence replaces it, so the status text set above must not show
        // through in the two orange cases.
        EXPECT_EQ(dot.tooltip,
            c.able ? QStringLiteral("Zoom meeting detected")
                   : QStringLiteral("Accessibility access needed — click to fix"));
        EXPECT_EQ(dot.accessibleLabel,
            c.able ? QStringLiteral("Status: Zoom meeting detected")
                   : QStringLiteral("Accessibility access needed"));
    }
}

TEST(QuickPanelState, FootnoteOnlyForAFailureWithASentence)
{
    const QDateTime at = QDateTime::currentDateTimeUtc();
    struct Case {
        std::optional<LastResult> result;
        QString status;
        QString footnote;
    };
    // Each of the first three cases lacks one condition: no result at all, a result that
    // succeeded, and a failure with an empty status. Only a failure together with a status text
    // gives a footnote, and the text is passed on as it is.
    const Case cases[] = {
        { std::nullopt, QStringLiteral("Chat not found"), {} },
        { LastResult { QStringLiteral("hello"), true, at }, QStringLiteral("Sent to Zoom chat"), {} },
        { LastResult { QStringLiteral("hello"), false, at }, {}, {} },
        { LastResult { QStringLiteral("hello"), false, at }, QStringLiteral("Chat not found"),
            QStringLiteral("Chat not found") },
    };
    for (const Case& c : cases) {
        QuickPanelInputs in;
        in.lastResult = c.result;
        in.lastStatus = c.status;
        EXPECT_EQ(quickPanelState(in).footnote, c.footnote);
    }
}

TEST(QuickPanelState, HeightHasAFloorAndAScreenCap)
{
    // The floor is 96, so a measured 40 grows to it, while 300 lies between floor and cap and is
    // kept.
    EXPECT_EQ(quickPanelHeight(40, 900), 96);
    EXPECT_EQ(quickPanelHeight(300, 900), 300);
    EXPECT_EQ(quickPanelHeight(2000, 900), 630); // 0.7 × 900
    // The cap follows the screen: 0.7 × 800 = 560, which cuts 700 down although the same height
    // would fit under a 900 screen's 630.
    EXPECT_EQ(quickPanelHeight(700, 800), 560);
    // With no screen height known the cap is 630, the same as for a screen of 900, and the floor
    // still holds.
    EXPECT_EQ(quickPanelHeight(2000, std::nullopt), 630);
    EXPECT_EQ(quickPanelHeight(10, std::nullopt), 96);
}

TEST(QuickPanelState, RowsAreVisibleControlsAndPresetsWithText)
{
    // The middle preset holds only a space, a newline and a tab. Whitespace counts as no text, so
    // its item is dropped although the item itself is visible.
    const QList<Preset> presets = { { QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("Hi") },
        { QStringLiteral("blank"), QStringLiteral("Blank"), QStringLiteral(" \n\t") },
        { QStringLiteral("hidden"), QStringLiteral("Hidden"), QStringLiteral("Text") } };
    // Three of the five items must fall out: the blank preset, the hidden preset and the control
    // switched off. The two that remain keep the order of this list, not that of the presets.
    const QList<QuickItem> items = { QuickItem::preset(QStringLiteral("blank"), QStringLiteral("1")),
        QuickItem::action(QStringLiteral("lock-on"), true), QuickItem::preset(QStringLiteral("a")),
        QuickItem::preset(QStringLiteral("hidden"), {}, false),
        QuickItem::action(QStringLiteral("polls"), false) };
    QStringList ids;
    for (const QuickItem& i : quickPanelItems(items, presets))
        ids << i.id;
    EXPECT_EQ(ids, (QStringList { QStringLiteral("action:lock-on"), QStringLiteral("preset:a") }));
}

TEST(QuickPanelState, StagedRepliesLeaveOutPracticeAndShowTheNewestTwo)
{
    auto draft = [](const QString& id, bool practice = false) {
        StagedMessage m;
        m.id = id;
        m.text = id;
        m.practice = practice;
        return m;
    };
    auto shown = [](const QuickPanelState& s) {
        QStringList ids;
        // The star marks the entry flagged as newest, so the string lists below check the order
        // and that flag together.
        for (const StagedEntry& e : s.shownStaged)
            ids << e.message.id + (e.isNewest ? QStringLiteral("*") : QString());
        return ids;
    };

    QuickPanelInputs in;
    // Both a practice draft and a practice ask are given, since either kind alone could otherwise
    // bring the section up.
    in.staged = { draft("p1", true) };
    in.pending = { { QStringLiteral("ask"), QStringLiteral("practice ask"), {}, std::nullopt, true } };
    EXPECT_FALSE(quickPanelState(in).showStaged) << "practice only: no section";

    // The practice draft sits between two real ones and must neither take one of the two places
    // nor count as an earlier draft; otherwise "a" would be pushed out behind the button.
    in.staged = { draft("a"), draft("p", true), draft("b") };
    QuickPanelState s = quickPanelState(in);
    EXPECT_EQ(shown(s), (QStringList { "a", "b*" }));
    EXPECT_TRUE(s.earlierDraftsButton.isEmpty());

    // Three real drafts with two places leave one behind the button, which is worded in the
    // singular.
    in.staged << draft("c");
    s = quickPanelState(in);
    EXPECT_EQ(shown(s), (QStringList { "b", "c*" }));
    EXPECT_EQ(s.earlierDraftsButton, QStringLiteral("1 earlier draft…"));

    // Now there are five real drafts: 5 − 2 = 3 wait behind the button, in the plural.
    in.staged << draft("d") << draft("e");
    s = quickPanelState(in);
    EXPECT_EQ(shown(s), (QStringList { "d", "e*" }));
    EXPECT_EQ(s.earlierDraftsButton, QStringLiteral("3 earlier drafts…"));

    // Showing everything lifts the limit of two but still leaves practice out, and with nothing
    // held back the button's text is empty.
    in.panelShowsAll = true;
    s = quickPanelState(in);
    EXPECT_EQ(shown(s), (QStringList { "a", "b", "c", "d", "e*" }));
    EXPECT_TRUE(s.earlierDraftsButton.isEmpty());

    EXPECT_EQ(s.approveTitle, QStringLiteral("Send"));
    // The short title above came from inputs whose compact flag was never touched, so compact is
    // the starting value; only the wide panel gets the longer title.
    in.compact = false;
    EXPECT_EQ(quickPanelState(in).approveTitle, QStringLiteral("Send to chat"));
}

// A draft whose card is being edited stays in the panel whatever arrives after it; the newest
// two rule holds for the rest. One whose reply left meanwhile keeps its place by its time and is
// never the newest (it cannot be sent).
TEST(QuickPanelState, ADraftBeingEditedStaysWhateverArrives)
{
    // A fixed start time makes the distances between drafts exact, which matters because a draft
    // whose reply left is placed by its time.
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
    auto draft = [&](const QString& id, int at) {
        StagedMessage m;
        m.id = id;
        m.text = id;
        m.at = t0.addSecs(at);
        return m;
    };
    // "!" pinned by its edit, "~" its reply left, "*" newest.
    auto shown = [](const QuickPanelState& s) {
        QStringList ids;
        for (const StagedEntry& e : s.shownStaged)
            ids << e.message.id + (e.pinned ? "!" : "") + (e.gone ? "~" : "") + (e.isNewest ? "*" : "");
        return ids.join(u' ');
    };
    // The drafts are ten seconds apart and already in time order, so the cases below can cut
    // pieces out of this list and still know where an edited draft belongs.
    const QList<StagedMessage> five
        = { draft("a", 0), draft("b", 10), draft("c", 20), draft("d", 30), draft("e", 40) };
    struct Case {
        const char* name;
        QList<StagedMessage> staged;
        QList<StagedMessage> edited;
        bool showsAll;
        const char* expected;
        const char* button;
    };
    // The button counts staged drafts that are not shown. With "c" and "a" edited, four of five
    // are visible and 5 − 4 = 1 is left; the edits are listed newest first yet appear in time
    // order. Editing "e" adds no third card, since it is already among the newest two. When the
    // reply to "a" has left, only b to e are counted, so b and c make 2 and the departed card is
    // not part of the number.
    const QList<Case> cases = {
        { "nothing edited", five, {}, false, "d e*", "3 earlier drafts…" },
        { "the oldest edited", five, { draft("a", 0) }, false, "a! d e*", "2 earlier drafts…" },
        { "two older edited", five, { draft("c", 20), draft("a", 0) }, false, "a! c! d e*",
            "1 earlier draft…" },
        { "the newest edited", five, { draft("e", 40) }, false, "d e!*", "3 earlier drafts…" },
        { "all shown", five, { draft("b", 10) }, true, "a b! c d e*", "" },
        { "three, the oldest edited", five.mid(0, 3), { draft("a", 0) }, false, "a! b c*", "" },
        { "its reply left", five.mid(1), { draft("a", 0) }, false, "a!~ d e*", "2 earlier drafts…" },
        { "a middle one left", { draft("a", 0), draft("c", 20) }, { draft("b", 10) }, false, "a b!~ c*", "" },
        { "the last one left", { draft("a", 0) }, { draft("b", 10) }, false, "a* b!~", "" },
        { "only a reply that left", {}, { draft("b", 10) }, false, "b!~", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuickPanelInputs in;
        in.staged = c.staged;
        in.edited = c.edited;
        in.panelShowsAll = c.showsAll;
        const QuickPanelState s = quickPanelState(in);
        EXPECT_EQ(shown(s), QString::fromUtf8(c.expected));
        EXPECT_EQ(s.earlierDraftsButton, QString::fromUtf8(c.button));
        // This also holds for the last case, where nothing is staged: a card still being edited is
        // enough to keep the section open.
        EXPECT_TRUE(s.showStaged);
    }
}

TEST(QuickPanelState, QuestionsNeedTheSettingAndShowTheNewestSix)
{
    QuickPanelInputs in;
    // Eight questions are two more than the list shows. The last one has no sender, which serves
    // the checks on drafting and spotlighting further down.
    for (int i = 1; i <= 8; ++i)
        in.unanswered << ChatQuestion { QUuid::createUuid(), i == 8 ? QString() : QStringLiteral("Ann"),
            QStringLiteral("Q%1?").arg(i), {}, false };
    EXPECT_FALSE(quickPanelState(in).showQuestions) << "radar setting off";

    in.questionRadar = true;
    QuickPanelState s = quickPanelState(in);
    EXPECT_TRUE(s.showQuestions);
    // The chip counts all unanswered questions, not just the six that get a row.
    EXPECT_EQ(s.chipText, QStringLiteral("8 questions"));
    QStringList texts;
    for (const QuestionRowState& q : s.questions)
        texts << q.question.text;
    // 8 − 6 = 2, so Q1 and Q2 are dropped from the front and the rest stay oldest first. Index 0
    // is therefore Q3 and index 5 is Q8 in the checks that follow.
    EXPECT_EQ(texts, (QStringList { "Q3?", "Q4?", "Q5?", "Q6?", "Q7?", "Q8?" }));
    EXPECT_FALSE(s.questions[0].canDraft);
    EXPECT_FALSE(s.questions[0].canSpotlight);
    // Q8 has no sender, so the instruction speaks of "an attendee" where a name would stand.
    EXPECT_EQ(s.questions[5].draftInstruction,
        QStringLiteral("Answer this audience question from an attendee: Q8?"));

    // Drafting and spotlighting were both refused above. These three inputs together allow them;
    // clearing inMeeting alone afterwards takes spotlighting away again.
    in.agentConnState = QStringLiteral("connected");
    in.zoomState = Kind::connected;
    in.inMeeting = true;
    s = quickPanelState(in);
    EXPECT_TRUE(s.questions[0].canDraft);
    EXPECT_TRUE(s.questions[0].canSpotlight);
    EXPECT_FALSE(s.questions[5].canSpotlight) << "no sender, nobody to spotlight";
    in.inMeeting = false;
    EXPECT_FALSE(quickPanelState(in).questions[0].canSpotlight);

    // Only one question is left, which checks the singular form on the chip.
    in.unanswered = in.unanswered.mid(0, 1);
    EXPECT_EQ(quickPanelState(in).chipText, QStringLiteral("1 question"));
}

// ---- the model on the harness

class QuickPanelModelTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so what one test stages or records in
    // its world does not carry over to the next.
    QuickPanelWorld w;
};

TEST_F(QuickPanelModelTest, DotPressShowsTheStatusOrOpensFirstRun)
{
    QuickPanelModel& m = w.makeModel();
    // The status has to be refreshed and settled before it is read, because the press is then
    // compared with this exact text.
    w.h.runner->refreshPlatformStatus();
    w.h.settle();
    const QString status = w.h.runner->platformStatus();
    m.pressDot();
    EXPECT_EQ(w.calls, QStringList { QStringLiteral("info:") + status });
    EXPECT_TRUE(interfaceLinks::recorded().isEmpty());

    *w.h.engines.trusted = false;
    // The engine's changed answer has to travel through the runner before the dot can turn orange.
    // The assertion on axTrusted stops the test here if it did not, since the second press would
    // then take the first path again.
    w.h.runner->refreshPlatformStatus();
    w.h.settle();
    ASSERT_FALSE(w.h.runner->axTrusted());
    EXPECT_EQ(m.state().dot.tone, DotTone::orange);
    m.pressDot();
    EXPECT_EQ(interfaceLinks::recorded(), QStringList { QStringLiteral("onboarding") });
    // Still the single entry of the first press: without permission the dot opens the first-run
    // link instead of showing a status.
    EXPECT_EQ(w.calls.size(), 1);
}

TEST_F(QuickPanelModelTest, EscapeHidesOrEndsTheEdit)
{
    QuickPanelModel& m = w.makeModel();
    m.escape();
    EXPECT_EQ(w.calls, QStringList { QStringLiteral("hide") });

    w.calls.clear();
    w.edit.setEditing(true);
    // Created after editing was switched on, so it sees only what escape itself causes.
    Counter ends(&w.edit, &PanelEditing::endRequestChanged);
    m.escape();
    EXPECT_TRUE(w.calls.isEmpty()) << "the panel stays while an editor is active";
    EXPECT_EQ(ends.count(), 1);
    // The request is a number that goes up by one, announced by the signal counted above.
    EXPECT_EQ(w.edit.endRequest(), 1);
}

TEST_F(QuickPanelModelTest, MeasuredHeightIsFittedToTheScreen)
{
    QuickPanelModel& m = w.makeModel();
    m.measured(50);
    m.measured(500);
    m.measured(800);
    w.screenHeight.reset();
    m.measured(800);
    // Each measurement leads to one resize, in order: 50 is raised to the floor of 96, 500 passes,
    // and 800 is cut to 630. After the screen height is reset the fallback cap gives 630 once
    // more.
    EXPECT_EQ(w.resizes, (QList<double> { 96, 500, 630, 630 }));
}

TEST_F(QuickPanelModelTest, MeetingEndClosesTheFinderAndChangesRemeasure)
{
    QuickPanelModel& m = w.makeModel();
    Counter remeasured(&m, &QuickPanelModel::remeasureRequested);
    w.zoom.setInMeeting(true);
    // Advancing by zero moves no time on but lets pending work run, so the signal is counted only
    // after this step.
    w.advance(0);
    EXPECT_EQ(remeasured.count(), 1);

    w.finder.setQuery(QStringLiteral("Ann"));
    w.finder.setOpen(true);
    w.advance(0);
    // Setting the query and opening the finder each ask for a measurement: 1 + 2 = 3.
    EXPECT_EQ(remeasured.count(), 3);

    w.zoom.setInMeeting(false);
    // The finder is checked before the next advance, so closing it and clearing its query must
    // happen while setInMeeting(false) runs and not in later work.
    EXPECT_FALSE(w.finder.open());
    EXPECT_EQ(w.finder.query(), QString());
    w.advance(0);
    // Ending the meeting also changes the finder, so several requests may come. Only a lower bound
    // is checked, and the next line takes the real count as the new base.
    EXPECT_GE(remeasured.count(), 4);
    const int before = remeasured.count();

    // People: only a change of their number; waiting and spotlighted: any change.
    w.zoom.setPeople({ { 1, QStringLiteral("Ann") } });
    // One person replaces another, so the number stays at one and no measurement is asked for. The
    // earlier list and the waiting list below account for the two that are expected.
    w.zoom.setPeople({ { 2, QStringLiteral("Bo") } });
    w.zoom.setWaiting({ { 3, QStringLiteral("Cy") } });
    w.advance(0);
    EXPECT_EQ(remeasured.count(), before + 2);
    // The counter was attached right after the model was made, so the tick must match every
    // emission so far. A tick raised without the signal, or the reverse, would show here.
    EXPECT_EQ(m.remeasureTick(), remeasured.count());
}

TEST_F(QuickPanelModelTest, ShowingPrunesStaleRepliesAndAsks)
{
    QuickPanelModel& m = w.makeModel();
    w.ask(QStringLiteral("find the slides"));
    w.reply(QStringLiteral("Here they are"));
    w.ask(QStringLiteral("still thinking"));
    // 601 seconds is just beyond the ten minutes after which an unshown reply counts as old.
    w.advance(601);
    EXPECT_EQ(w.staging->staged().size(), 1) << "nothing prunes until the panel shows";
    m.panelShown();
    EXPECT_TRUE(w.staging->staged().isEmpty());
    // The two kinds age differently: the old reply is removed, while the unanswered ask stays in
    // the list and is marked as failed, so the host can still see it.
    ASSERT_EQ(w.staging->pending().size(), 1);
    EXPECT_TRUE(w.staging->pending()[0].failed.has_value());
}

TEST_F(QuickPanelModelTest, RowsAndTheirScrollAreaFollowTheItems)
{
    QList<Preset> presets;
    QList<QuickItem> items;
    for (int i = 1; i <= 11; ++i) {
        presets << Preset { QStringLiteral("p%1").arg(i), QStringLiteral("P%1").arg(i),
            QStringLiteral("text") };
        items << QuickItem::preset(QStringLiteral("p%1").arg(i));
    }
    // The store lists every message the host has not placed, so the eleventh comes with its
    // message.
    w.h.store->setPresets(presets.mid(0, 10));
    w.setItems(items.mid(0, 10));
    QuickPanelModel& m = w.makeModel();
    EXPECT_EQ(m.state().rows.size(), 10);
    // Ten rows are the most that are shown without a scroll area; the eleventh turns it on.
    EXPECT_FALSE(m.state().rowsScroll);
    // Only the presets are set here and the items are not, yet an open model must pick up the new
    // row without being rebuilt.
    w.h.store->setPresets(presets);
    EXPECT_EQ(m.state().rows.size(), 11);
    EXPECT_TRUE(m.state().rowsScroll);

    w.setItems({});
    w.h.store->setPresets({});
    EXPECT_TRUE(m.state().rows.isEmpty());
    m.chooseItems();
    EXPECT_EQ(w.calls, QStringList { QStringLiteral("settings:quickpanel") });
}

TEST_F(QuickPanelModelTest, RowsShowKeysControlsAndGlobalShortcuts)
{
    // The key is given in lower case and shown as "H". The command and option modifiers read as
    // Ctrl and Alt in the tooltip.
    w.setItems({ QuickItem::make(QStringLiteral("preset:hello"), true, QStringLiteral("h"),
                     QStringLiteral("h"), { ShortcutModifier::command, ShortcutModifier::option }),
        QuickItem::make(QStringLiteral("action:lock-on"), true, QStringLiteral("12")),
        QuickItem::preset(QStringLiteral("break"), {}, false) });
    const QuickPanelState s = w.makeModel().state();
    ASSERT_EQ(rowIds(s), (QStringList { QStringLiteral("preset:hello"), QStringLiteral("action:lock-on") }));
    EXPECT_EQ(s.rows[0].label, QStringLiteral("Hello"));
    EXPECT_EQ(s.rows[0].keyChip, QStringLiteral("H"));
    EXPECT_FALSE(s.rows[0].isControl);
    EXPECT_EQ(s.rows[0].tooltip, QStringLiteral("Also works anywhere: Ctrl+Alt+H"));
    EXPECT_EQ(s.rows[1].keyChip, QString()) << "a two-character key is no key";
    EXPECT_TRUE(s.rows[1].isControl);
    // This item was made without a global shortcut, so there is nothing for a tooltip to announce.
    EXPECT_EQ(s.rows[1].tooltip, QString());
}

TEST_F(QuickPanelModelTest, PressingARowInEachStyle)
{
    w.h.runner->setShowPanelWelcome(true);
    // The argument picks the style: true is the compact panel at the right edge, false the
    // floating one. Both models work on the same world, so the calls and sends recorded below add
    // up across them.
    QuickPanelModel& edge = w.makeModel(true);
    edge.pressRow(QuickItem::preset(QStringLiteral("hello")));
    EXPECT_FALSE(w.h.runner->showPanelWelcome()) << "the first press ends the welcome hint";
    EXPECT_TRUE(w.calls.isEmpty()) << "the right-edge panel stays open";
    w.h.settle();
    ASSERT_EQ(w.h.engines.zoom->sent().size(), 1);
    EXPECT_EQ(w.h.engines.zoom->sent()[0].dryRun, false);

    QuickPanelModel& floating = w.makeModel(false);
    floating.pressRow(QuickItem::action(QStringLiteral("lock-on"), true));
    EXPECT_EQ(w.calls, QStringList { QStringLiteral("hide") });
    w.h.settle();
    // The control goes to performed and not to sent. The count of one is also the base for the
    // unknown control further down, which must leave it as it is.
    EXPECT_EQ(w.h.engines.zoom->performed().size(), 1);

    // A control this build does not know runs nothing, but still hides the floating panel and
    // ends the hint.
    w.calls.clear();
    w.h.runner->setShowPanelWelcome(true);
    floating.pressRow(QuickItem::action(QStringLiteral("launch-rockets"), true));
    w.h.settle();
    EXPECT_EQ(w.h.engines.zoom->performed().size(), 1);
    EXPECT_EQ(w.calls, QStringList { QStringLiteral("hide") });
    EXPECT_FALSE(w.h.runner->showPanelWelcome());
}

TEST_F(QuickPanelModelTest, WelcomeHintNamesTheShortcutAndEndsWithGotIt)
{
    w.h.runner->setShowPanelWelcome(true);
    QuickPanelModel& m = w.makeModel();
    EXPECT_EQ(m.state().welcomeHint,
        QStringLiteral("Press ") + w.h.runner->panelComboText()
            + QStringLiteral(" any time — in any app — to summon or dismiss."));
    // Dismissing has to reach the runner as well as the model; if only the model's text went, the
    // runner would still report the hint as wanted.
    m.dismissWelcome();
    EXPECT_EQ(m.state().welcomeHint, QString());
    EXPECT_FALSE(w.h.runner->showPanelWelcome());
}

TEST(QuickPanelState, OnlyADesktopWithGlobalHotkeysHearsTheCombination)
{
    struct Case {
        bool hotkeys;
        bool compact;
        QString comboText;
        QString welcomeHint;
    };
    const QString pressHint
        = QStringLiteral("Press Ctrl+Alt+S any time — in any app — to summon or dismiss.");
    const QString bindHint
        = QStringLiteral("Bind larkspan larkspan://panel to a key in your desktop's keyboard "
                         "settings to summon or dismiss it in any app.");
    // Compact is varied only to show that it has no say here. Whether the desktop offers global
    // hotkeys alone decides between the two hints.
    const Case cases[] = {
        { true, false, QStringLiteral("Ctrl+Alt+S"), pressHint },
        { true, true, QStringLiteral("Ctrl+Alt+S"), pressHint },
        { false, false, QString(), bindHint },
        { false, true, QString(), bindHint },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "hotkeys " << c.hotkeys << " compact " << c.compact);
        QuickPanelInputs in;
        in.compact = c.compact;
        // The combination is supplied even in the cases without hotkeys, so an empty comboText
        // there shows that it was held back and was not merely missing from the inputs.
        in.panelComboText = QStringLiteral("Ctrl+Alt+S");
        in.globalHotkeys = c.hotkeys;
        in.showPanelWelcome = true;
        const QuickPanelState s = quickPanelState(in);
        EXPECT_EQ(s.comboText, c.comboText);
        EXPECT_EQ(s.welcomeHint, c.welcomeHint);
        in.showPanelWelcome = false;
        EXPECT_EQ(quickPanelState(in).welcomeHint, QString());
    }
}

// The header, the welcome hint and a row's "Also works anywhere" (its tooltip, which the
// accessibility bus reads as its description) all drop the combination once the desktop says it
// gives no global hotkeys, though the panel was already open.
TEST_F(QuickPanelModelTest, TheDesktopsAnswerOnHotkeysReachesAnOpenPanel)
{
    w.setItems({ QuickItem::make(QStringLiteral("preset:hello"), true, QStringLiteral("1"),
        QStringLiteral("1"), { ShortcutModifier::command, ShortcutModifier::option }) });
    w.h.runner->setShowPanelWelcome(true);
    QuickPanelModel& m = w.makeModel(false);
    EXPECT_EQ(m.state().comboText, w.h.runner->panelComboText());
    const QString hello = QStringLiteral("preset:hello");
    EXPECT_EQ(rowFor(m.state(), hello).tooltip, QStringLiteral("Also works anywhere: Ctrl+Alt+1"));
    // Attached after the first checks, so it counts only what the desktop's answer brings about.
    Counter changed(&m, &QuickPanelModel::stateChanged);
    w.h.runner->rebuildHotkeys();
    ASSERT_FALSE(w.h.ui->hotkeyRequests.isEmpty());
    // The fake desktop keeps each request, and the test answers the latest one by hand. This lets
    // the state be checked both before and after the answer.
    w.h.ui->hotkeyRequests.last().settled({}, true);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(m.state().comboText, QString());
    EXPECT_TRUE(m.state().welcomeHint.contains(desktopCommand::panel));
    EXPECT_EQ(rowFor(m.state(), hello).tooltip, QString());
    EXPECT_EQ(quickRowTooltip(rowFor(m.state(), hello), false), QString());
}

TEST_F(QuickPanelModelTest, BadgeShowsProgressThenTheResultUntilItIsCleared)
{
    w.setItems({ QuickItem::preset(QStringLiteral("hello")), QuickItem::preset(QStringLiteral("break")) });
    QuickPanelModel& m = w.makeModel();
    const QString hello = QStringLiteral("preset:hello");
    const QString brk = QStringLiteral("preset:break");

    // Holding the engine keeps the send unfinished, which is the only time the spinner can be
    // seen. That is why pump is used until release, and settle only afterwards.
    w.h.engines.zoom->hold();
    m.pressRow(QuickItem::preset(QStringLiteral("hello")));
    w.pump();
    EXPECT_EQ(rowFor(m.state(), hello).badge, RowBadge::spinner);
    w.h.engines.zoom->release();
    w.h.settle();
    QuickRowState row = rowFor(m.state(), hello);
    EXPECT_EQ(row.badge, RowBadge::succeeded);
    EXPECT_TRUE(row.washed && row.washOk);
    EXPECT_EQ(row.resultDescription, QStringLiteral("sent"));

    // A success stays for 1.5 seconds: at 1.4 the tick is still there, and 0.1 later it is gone.
    w.advance(1.4);
    EXPECT_EQ(rowFor(m.state(), hello).badge, RowBadge::succeeded);
    w.advance(0.1);
    EXPECT_EQ(rowFor(m.state(), hello).badge, RowBadge::none);
    // The runner's own result is cleared too, not just the badge that is drawn from it.
    EXPECT_FALSE(w.h.runner->lastResult().has_value());

    // A failure stays 6 s, with its footnote.
    w.h.engines.zoom->setSendResult(
        EngineResult::failure(ResultCode::notFound, QStringLiteral("Chat not found")));
    m.pressRow(QuickItem::preset(QStringLiteral("break")));
    w.h.settle();
    EXPECT_EQ(rowFor(m.state(), brk).badge, RowBadge::failed);
    // A screen reader hears the reason with the row.
    EXPECT_EQ(
        rowFor(m.state(), brk).resultDescription, QStringLiteral("failed: ") + w.h.runner->lastStatus());
    EXPECT_TRUE(rowFor(m.state(), brk).resultDescription.contains(QStringLiteral("Chat not found")));
    EXPECT_EQ(m.state().footnote, w.h.runner->lastStatus());
    EXPECT_FALSE(m.state().footnote.isEmpty());
    // 5.9 + 0.1 = 6 seconds, four times as long as a success. Badge, spoken description and
    // footnote must all go at the same moment.
    w.advance(5.9);
    EXPECT_EQ(rowFor(m.state(), brk).badge, RowBadge::failed);
    w.advance(0.1);
    EXPECT_EQ(rowFor(m.state(), brk).badge, RowBadge::none);
    EXPECT_EQ(rowFor(m.state(), brk).resultDescription, QString());
    EXPECT_EQ(m.state().footnote, QString());
}

TEST_F(QuickPanelModelTest, ANewerResultTakesOverAndKeepsItsOwnDelay)
{
    w.setItems({ QuickItem::preset(QStringLiteral("hello")), QuickItem::preset(QStringLiteral("break")) });
    QuickPanelModel& m = w.makeModel();
    w.h.engines.zoom->setSendResult(
        EngineResult::failure(ResultCode::notFound, QStringLiteral("Chat not found")));
    m.pressRow(QuickItem::preset(QStringLiteral("hello")));
    w.h.settle();
    // The failure at second 0 would be cleared at 6, and the success that replaces it at second 5
    // is due at 5 + 1.5 = 6.5. The steps below stop at both moments, so a leftover timer that
    // cleared the newer result would be caught.
    w.advance(5);
    w.h.engines.zoom->setSendResult(EngineResult::success(QStringLiteral("Message sent")));
    m.pressRow(QuickItem::preset(QStringLiteral("break")));
    w.h.settle();
    QuickPanelState s = m.state();
    EXPECT_EQ(rowFor(s, QStringLiteral("preset:hello")).badge, RowBadge::none) << "A's cross is gone at once";
    EXPECT_EQ(rowFor(s, QStringLiteral("preset:break")).badge, RowBadge::succeeded);
    w.advance(1.0); // A's old 6 s are over here; B stays
    EXPECT_EQ(rowFor(m.state(), QStringLiteral("preset:break")).badge, RowBadge::succeeded);
    w.advance(0.5);
    EXPECT_EQ(rowFor(m.state(), QStringLiteral("preset:break")).badge, RowBadge::none);
}

TEST_F(QuickPanelModelTest, ClearingRunsWhileThePanelIsHidden)
{
    // The model lives with the window, not with its showing: nothing here ever shows it.
    QuickPanelModel& m = w.makeModel();
    m.pressRow(QuickItem::preset(QStringLiteral("hello")));
    w.h.settle();
    // Without this check the test would pass even if the press had produced no result to clear.
    ASSERT_TRUE(w.h.runner->lastResult().has_value());
    w.advance(1.5);
    EXPECT_FALSE(w.h.runner->lastResult().has_value());
}

TEST_F(QuickPanelModelTest, StagedActionsReachTheStagingArea)
{
    QuickPanelModel& m = w.makeModel();
    w.reply(QStringLiteral("one"));
    w.reply(QStringLiteral("two"));
    w.reply(QStringLiteral("three"));
    m.showEarlierDrafts();
    EXPECT_TRUE(w.staging->panelShowsAll());
    EXPECT_EQ(m.state().shownStaged.size(), 3);

    // The id is read from the staging area each time, because dismissing a draft moves the next
    // one to index 0.
    const QString first = w.staging->staged()[0].id;
    m.dismissStaged(first);
    EXPECT_EQ(w.staging->staged().size(), 2);

    // "Open the whole folder" keeps the draft; a file opens and the draft goes.
    const QString second = w.staging->staged()[0].id;
    // The kind of the item decides what becomes of the draft, which is why the same id is passed
    // twice: it must survive the first call for the second to remove it.
    m.refine({ RefineItem::Kind::revealFolder, {}, w.folder.path() }, second);
    EXPECT_EQ(w.staging->staged().size(), 2);
    m.refine({ RefineItem::Kind::edit, {}, w.folder.filePath(QStringLiteral("CLAUDE.md")) }, second);
    EXPECT_EQ(w.staging->staged().size(), 1);
    EXPECT_EQ(w.calls,
        (QStringList { QStringLiteral("reveal:") + w.folder.path(),
            QStringLiteral("open:") + w.folder.filePath(QStringLiteral("CLAUDE.md")) }));

    w.calls.clear();
    m.fixBlocker();
    // The order counts: the panel is hidden first and the settings are opened after it.
    EXPECT_EQ(w.calls, (QStringList { QStringLiteral("hide"), QStringLiteral("settings:producer") }));

    // This puts an ask that has already failed into the pending list, without waiting for one to
    // grow old.
    w.staging->failInstruction(QStringLiteral("ask"), QStringLiteral("no agent"), false);
    w.pump();
    ASSERT_EQ(w.staging->pending().size(), 1);
    m.dismissFailed(w.staging->pending()[0].id);
    EXPECT_TRUE(w.staging->pending().isEmpty());
}

// The model keeps an edited draft in the panel while replies arrive and after its reply ages
// out, until the card says its edit is over.
TEST_F(QuickPanelModelTest, AnEditedDraftStaysUntilItsEditEnds)
{
    QuickPanelModel& m = w.makeModel();
    w.reply(QStringLiteral("one"));
    w.reply(QStringLiteral("two"));
    // A copy and not a reference, because the staging area drops this draft later in the test and
    // the same message is needed again to end the edit.
    const StagedMessage first = w.staging->staged().first();
    Counter changes(&m, &QuickPanelModel::stateChanged);
    m.setDraftEdited(first, true);
    // Reporting the same edit twice must change nothing, so the count below stays at one.
    m.setDraftEdited(first, true);
    EXPECT_EQ(changes.count(), 1);
    w.reply(QStringLiteral("three"));
    w.reply(QStringLiteral("four"), StagedKind::blocker);
    auto texts = [&] {
        QStringList t;
        for (const StagedEntry& e : m.state().shownStaged)
            t << e.message.text + (e.gone ? QStringLiteral("~") : QString());
        return t;
    };
    // Four replies are staged. The edited one is shown besides the newest two, which leaves 4 − 3
    // = 1, the reply "two", behind the button. The blocker counts like any other reply.
    EXPECT_EQ(texts(), (QStringList { "one", "three", "four" }));
    EXPECT_EQ(m.state().earlierDraftsButton, QStringLiteral("1 earlier draft…"));

    // Ten minutes on, the panel shows again: the old replies go, the edited one stays by its card.
    w.advance(601);
    m.panelShown();
    EXPECT_TRUE(w.staging->staged().isEmpty());
    EXPECT_EQ(texts(), (QStringList { "one~" }));
    // The edit was all that kept the card in the panel; once it ends, no draft remains and the
    // section closes.
    m.setDraftEdited(first, false);
    EXPECT_FALSE(m.state().showStaged);
}

TEST_F(QuickPanelModelTest, QuestionActionsAndThePulse)
{
    QuickPanelModel& m = w.makeModel();
    Counter pulses(&m, &QuickPanelModel::chipScaleChanged);
    w.questions({ { QString(), QStringLiteral("Recorded?") },
        { QStringLiteral("Ann Lee (Guest)"), QStringLiteral("Slides?") } });
    // New questions enlarge the chip to 1.08 at once, and 0.25 seconds later it is back at 1.0.
    // These two changes are the two pulses counted below.
    EXPECT_EQ(m.chipScale(), 1.08);
    w.advance(0.25);
    EXPECT_EQ(m.chipScale(), 1.0);
    EXPECT_EQ(pulses.count(), 2);

    const QList<ChatQuestion> qs = w.radar.unanswered();
    ASSERT_EQ(qs.size(), 2);
    m.markAnswered(qs[0].id);
    EXPECT_EQ(m.chipScale(), 1.0) << "fewer questions: no pulse";
    EXPECT_EQ(pulses.count(), 2);

    // The instruction for the agent keeps the sender's name in full with "(Guest)", unlike the
    // finder query checked further down.
    m.draftAnswer(qs[1].id);
    EXPECT_EQ(interfaceLinks::recorded(),
        QStringList {
            QStringLiteral("dispatch:Answer this audience question from Ann Lee (Guest): Slides?") });

    // Two people could be Ann: the finder opens on the name without its tags.
    w.zoom.setPeople({ { 1, QStringLiteral("Ann Lee"), false }, { 2, QStringLiteral("Ann Lee"), false },
        { 3, QStringLiteral("Host"), true } });
    // Two people match the asker's name, so the model does not choose between them and leaves it
    // to the host in the finder.
    m.spotlightAsker(qs[1].id);
    EXPECT_TRUE(w.finder.open());
    EXPECT_EQ(w.finder.query(), QStringLiteral("Ann Lee"));

    // One match among the others (the host's own entry is no candidate): spotlight is asked for.
    w.finder.setOpen(false);
    // The second entry has the same name but is the host's own. If it counted as a match there
    // would be two again, and the finder would open instead.
    w.zoom.setPeople(
        { { 1, QStringLiteral("Ann Lee (Guest)"), false }, { 3, QStringLiteral("Ann Lee (Guest)"), true } });
    m.spotlightAsker(qs[1].id);
    w.h.settle();
    EXPECT_FALSE(w.finder.open());
    ASSERT_TRUE(w.h.runner->lastResult().has_value());
    // The number in the id is that of the first participant, which shows that the guest was picked
    // and not the host's entry.
    EXPECT_EQ(w.h.runner->lastResult()->id, QStringLiteral("person:1"));

    m.clearAllQuestions();
    EXPECT_FALSE(m.state().showQuestions);
}

TEST_F(QuickPanelModelTest, ViewStateSurvivesAndQuestionListIsCapped)
{
    QuickPanelModel& m = w.makeModel();
    w.questions({ { QStringLiteral("Ann"), QStringLiteral("Slides?") } });
    m.toggleQuestions();
    EXPECT_TRUE(m.state().questionsExpanded);
    m.setQuestionListHeight(90);
    EXPECT_EQ(m.questionListShownHeight(), 90);
    // 90 lies below the limit and is shown as measured, while 400 is cut to 150.
    m.setQuestionListHeight(400);
    EXPECT_EQ(m.questionListShownHeight(), 150);

    const QUuid id = w.radar.unanswered()[0].id;
    m.setHoveredQuestion(id);
    // A row that is left clears the hover only if it is the hovered one. Thus a late leave from
    // the previous row can't wipe out the row the pointer has already entered.
    m.leaveQuestion(QUuid::createUuid());
    EXPECT_EQ(m.hoveredQuestion(), id) << "leaving another row changes nothing";
    m.leaveQuestion(id);
    EXPECT_FALSE(m.hoveredQuestion().has_value());
}

} // namespace
} // namespace larkspan
