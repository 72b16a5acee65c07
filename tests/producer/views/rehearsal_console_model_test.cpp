/*
 * Builds a rehearsal console model over its own staging center and runner harness, then reads what
 * it would show. Practice asks go to the center, the main queue is pumped, a reply is staged and
 * pumped in turn, and state() is then read for the lists, hints and banner. Each state is a
 * snapshot, so the tests read it again after a change. Completed and skipped marks live in the
 * harness's defaults. Asks and file openings land in lists, so the tests can also prove that
 * something was not sent.
 */
#include "producer/views/rehearsal_console_model.h"

#include "engine/preset_store.h"
#include "producer/staging_center.h"
#include "producer_views_fixture.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

// The id is also what the completed list stores, so tests write marks such as "b,e" with the ids
// given here. A skill made with enabled false contributes no phrase.
SkillConfig skill(const QString& id, const QString& phrase, bool enabled = true)
{
    SkillConfig c;
    c.id = id;
    c.title = QStringLiteral("Skill ") + id;
    c.enabled = enabled;
    c.triggers = { phrase };
    c.customBody = QStringLiteral("Do it.");
    return c;
}

// A room on a staging center of its own, asks recorded instead of sent.
struct Room {
    // The skills are in the settings before the model is built. The callbacks capture this, so a
    // Room has to stay at the address where it was built.
    explicit Room(QList<SkillConfig> skills)
    {
        h.changeSettings([&](AppSettings& s) { s.producerSkills = skills; });
        RehearsalConsoleModel::Options options;
        options.defaults = &h.defaults;
        options.dispatch = [this](const QString& ask) { asked << ask; };
        options.openFile = [this](const QString& path) { opened << path; };
        model = std::make_unique<RehearsalConsoleModel>(*h.runner, center, options);
    }
    // stage() takes no practice flag: the text becomes practice or live through the ask dispatched
    // before it. The pump in between lets the center handle the ask first, and the last one brings
    // the new entry to the model.
    void stageAfterAsk(
        const QString& ask, const QString& text, bool practice, StagedKind kind = StagedKind::draft)
    {
        center.dispatch(ask, QStringLiteral("true"), {}, practice);
        testing::pumpMain();
        center.stage(text, {}, {}, kind);
        testing::pumpMain();
    }

    // Declaration order matters: center keeps the address of processes, and the model is built
    // over the runner and center. Destruction runs backwards, so the model goes before center, and
    // center before processes and the harness.
    testing::RunnerHarness h;
    testing::RecordingProcessRunner processes;
    StagingCenter center { testing::stagingOn(processes) };
    std::unique_ptr<RehearsalConsoleModel> model;
    QStringList asked;
    QStringList opened;
};

// The number of steps is the phrase count capped at three: one skill gives one step, five skills
// give three. The card goes away once that many ids are completed.
TEST(RehearsalConsole, FirstRunCardCountsUpToThreePhrases)
{
    Room one({ skill("a", "find the slides") });
    RehearsalState v = one.model->state();
    EXPECT_TRUE(v.showFirstRun);
    ASSERT_EQ(v.checklist.size(), 1);
    EXPECT_EQ(v.checklist[0].symbol, QStringLiteral("1.circle"));
    one.h.defaults.setValue(rehearsal::completedKey, QStringLiteral("a"));
    v = one.model->state();
    EXPECT_FALSE(v.showFirstRun);

    Room five({ skill("a", "one"), skill("b", "two"), skill("c", "three"), skill("d", "four"),
        skill("e", "five") });
    v = five.model->state();
    EXPECT_EQ(v.phrases.size(), 5);
    ASSERT_EQ(v.checklist.size(), 3);
    EXPECT_EQ(v.checklist[1].symbol, QStringLiteral("2.circle"));
    // Two ids are one short of the three steps, so the card stays while its second row changes
    // from a number to a check mark.
    five.h.defaults.setValue(rehearsal::completedKey, QStringLiteral("b,e"));
    v = five.model->state();
    EXPECT_TRUE(v.showFirstRun);
    EXPECT_EQ(v.checklist[1].symbol, QStringLiteral("checkmark.circle.fill"));
    EXPECT_TRUE(v.checklist[1].completed);
    // A completed id whose skill has since been turned off still counts.
    five.h.defaults.setValue(rehearsal::completedKey, QStringLiteral("b,c,e"));
    // Four phrases remain, so three steps are still asked for, and b, c and e reach that number
    // only if c is counted.
    five.h.changeSettings([](AppSettings& s) { s.producerSkills[2].enabled = false; });
    EXPECT_EQ(five.model->state().phrases.size(), 4);
    EXPECT_FALSE(five.model->state().showFirstRun);

    Room skipped({ skill("a", "one") });
    // Skipping stores a true of its own and hides the card although no phrase was completed.
    skipped.model->skip();
    EXPECT_FALSE(skipped.model->state().showFirstRun);
    EXPECT_EQ(skipped.h.defaults.value(rehearsal::skippedKey), QVariant(true));

    // With its one skill disabled there is nothing to rehearse, so the card stays away without any
    // completed or skipped mark.
    Room none({ skill("a", "one", false) });
    EXPECT_FALSE(none.model->state().showFirstRun);
    EXPECT_TRUE(none.model->state().phrases.isEmpty());
}

// A phrase is marked when the ask contains it or is itself contained in it, ignoring case:
// "slides" lies inside "Find the Slides". "SLIDES please" fits neither way round and marks
// nothing. An ask holding both phrases gives "poll,slides", although the skills are configured in
// the other order.
TEST(RehearsalConsole, ApprovalMarksMatchingPhrasesAndNeverPosts)
{
    struct Case {
        QString ask;
        QString completed;
    };
    const Case cases[] = {
        { "Can you find the slides from today?", "slides" },
        { "slides", "slides" },
        { "SLIDES please", "" },
        { "Run the poll, then find the slides", "poll,slides" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ask.toStdString());
        Room room({ skill("slides", "Find the Slides"), skill("poll", "run the poll") });
        int approvals = 0;
        // Approving in practice must remove the reply without reaching this callback or the Zoom
        // engine; both are checked below.
        room.center.onApprove = [&](const StagedMessage&) { ++approvals; };
        room.stageAfterAsk(c.ask, QStringLiteral("Here they are"), true);
        const RehearsalState v = room.model->state();
        ASSERT_EQ(v.replies.size(), 1);
        room.model->approvePractice(v.replies[0]);
        EXPECT_EQ(room.model->completedRaw(), c.completed);
        EXPECT_TRUE(room.center.staged().isEmpty());
        EXPECT_EQ(approvals, 0);
        EXPECT_TRUE(room.h.engines.zoom->sent().isEmpty());
    }
}

TEST(RehearsalConsole, RehearseSendsTheTrimmedAskOnce)
{
    Room room({ skill("a", "find the slides") });
    room.model->setText(QStringLiteral(" \t "));
    EXPECT_FALSE(room.model->state().rehearseEnabled);
    // rehearse() refuses a blank ask by itself and does not depend on the button being disabled.
    room.model->rehearse();
    EXPECT_TRUE(room.asked.isEmpty());

    int focus = 0;
    // Tapping a chip asks for the focus once, so the phrase can be edited before it is sent.
    QObject::connect(room.model.get(), &RehearsalConsoleModel::focusRequested, [&] { ++focus; });
    room.model->tapChip(QStringLiteral("find the slides"));
    EXPECT_EQ(focus, 1);
    EXPECT_TRUE(room.asked.isEmpty()); // a chip fills the field, it does not send
    room.model->setText(QStringLiteral("\n find the slides \n"));
    // Only the outer white space goes: the inner words arrive unchanged. The field is emptied by
    // the send, which leaves a second press nothing to repeat.
    room.model->rehearse();
    EXPECT_EQ(room.asked, QStringList { "find the slides" });
    EXPECT_EQ(room.model->text(), QString());
}

TEST(RehearsalConsole, OnlyPracticeEntriesAreListedAndScrolledTo)
{
    Room room({ skill("a", "find the slides") });
    // shown() and hidden() are a pair: they set and clear the flag by which the center knows that
    // the console is on screen.
    room.model->shown();
    EXPECT_TRUE(room.center.rehearsalConsoleVisible);
    EXPECT_TRUE(room.model->state().showEmptyLine);
    QStringList scroll;
    QObject::connect(
        room.model.get(), &RehearsalConsoleModel::scrollRequested, [&](const QString& id) { scroll << id; });

    // An ask without a reply is already listed, and the warm-up line shows in the meantime.
    room.center.dispatch(QStringLiteral("find the slides"), QStringLiteral("true"), {}, true);
    testing::pumpMain();
    RehearsalState v = room.model->state();
    ASSERT_EQ(v.asks.size(), 1);
    EXPECT_TRUE(v.showWarmupLine);
    room.center.stage(QStringLiteral("Practice draft"), {}, {}, StagedKind::draft);
    testing::pumpMain();
    v = room.model->state();
    ASSERT_EQ(v.replies.size(), 1);
    EXPECT_EQ(v.newestDraftId, v.replies[0].id);
    ASSERT_EQ(scroll.size(), 1);
    EXPECT_EQ(scroll[0], v.replies[0].id);

    // A live draft: not listed, nothing moves.
    room.center.stage(QStringLiteral("Live draft"), {}, {}, StagedKind::draft);
    testing::pumpMain();
    // The center holds both drafts; the model filters out the live one, which had no practice ask
    // of its own before it.
    EXPECT_EQ(room.center.staged().size(), 2);
    EXPECT_EQ(room.model->state().replies.size(), 1);
    EXPECT_EQ(scroll.size(), 1);

    // A practice blocker last: no draft card keeps the keyboard shortcuts.
    room.center.dispatch(QStringLiteral("again"), QStringLiteral("true"), {}, true);
    testing::pumpMain();
    room.center.stage(QStringLiteral("Can't"), QStringLiteral("a login"), {}, StagedKind::blocker);
    testing::pumpMain();
    v = room.model->state();
    EXPECT_EQ(v.replies.size(), 2);
    // The earlier practice draft is still listed, but the id does not fall back to it once a newer
    // practice reply is a blocker.
    EXPECT_EQ(v.newestDraftId, QString());

    room.model->hidden();
    EXPECT_FALSE(room.center.rehearsalConsoleVisible);
}

TEST(RehearsalConsole, RefineDismissesTheDraftAndPutsTheAskBack)
{
    Room room({ skill("a", "find the slides") });
    room.stageAfterAsk(QStringLiteral("find the slides"), QStringLiteral("Here"), true);
    // value(0) gives a default message if the list is empty, so the assertion that follows fails
    // instead of an index running out of range.
    const StagedMessage draft = room.model->state().replies.value(0);
    ASSERT_TRUE(draft.instruction);
    // The path is handed to openFile as it stands, so it need not exist. The draft's stored
    // instruction is what returns to the text field.
    room.model->refine(QStringLiteral("/no/such/file.md"), draft);
    EXPECT_EQ(room.opened, QStringList { "/no/such/file.md" });
    EXPECT_TRUE(room.center.staged().isEmpty());
    EXPECT_EQ(room.model->text(), QStringLiteral("find the slides"));
    RehearsalState v = room.model->state();
    EXPECT_TRUE(v.hintIsAccent);
    EXPECT_EQ(
        v.hint, QStringLiteral("Skill opened in your editor. Save, then press Return to re-run the ask."));
    // Running the restored ask ends the refine step, and the hint loses its accent.
    room.model->rehearse();
    EXPECT_FALSE(room.model->state().hintIsAccent);
}

TEST(RehearsalConsole, BannerNamesTheQuickPanelWhileAMeetingIsLive)
{
    Room room({});
    const RehearsalState v = room.model->state();
    EXPECT_EQ(v.bannerSymbol, QStringLiteral("checkmark.shield.fill"));
    EXPECT_EQ(
        v.bannerText, QStringLiteral("Nothing can post from this room — approving here is pure practice."));
    EXPECT_TRUE(v.placeholder.startsWith(QStringLiteral("Ask your producer — same as ")));
    EXPECT_TRUE(v.phrases.isEmpty());

    // The live state comes from this refresh, so it has to settle before the banner is read a
    // second time.
    room.h.runner->refreshPlatformStatus();
    room.h.settle();
    ASSERT_TRUE(room.h.runner->meetingLive());
    const RehearsalState live = room.model->state();
    EXPECT_EQ(live.bannerSymbol, QStringLiteral("dot.radiowaves.left.and.right"));
    EXPECT_EQ(live.bannerText,
        QStringLiteral("Meeting live. This room still can't post — but in the Quick Panel (")
            + room.h.runner->panelComboText() + QStringLiteral("), Send to chat is real."));
}

// The same three texts are checked with and without working key combinations. If the desktop
// doesn't bind them, the texts name the Quick Panel without keys and say "the ask bar" instead of
// a combination.
TEST(RehearsalConsole, CombinationsAreNamedOnlyWhereTheDesktopBindsThem)
{
    struct Case {
        bool hotkeys;
        QString banner;
        QString placeholder;
        QString hint;
    };
    const Case cases[] = {
        { true,
            "Meeting live. This room still can't post — but in the Quick Panel (%1), Send to chat is real.",
            "Ask your producer — same as %2 live",
            "Return runs it. Live, %2 checks your vault first, then asks the same way." },
        { false, "Meeting live. This room still can't post — but in the Quick Panel, Send to chat is real.",
            "Ask your producer — same as the ask bar live",
            "Return runs it. Live, the ask bar checks your vault first, then asks the same way." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hotkeys);
        Room room({});
        room.h.runner->refreshPlatformStatus();
        room.h.settle();
        ASSERT_TRUE(room.h.runner->meetingLive());
        int changes = 0;
        QObject::connect(room.model.get(), &RehearsalConsoleModel::changed, [&] { ++changes; });
        room.h.runner->rebuildHotkeys();
        ASSERT_FALSE(room.h.ui->hotkeyRequests.isEmpty());
        // The test plays the desktop and answers the last hotkey request. True as the second
        // argument is the answer after which no combination may be named.
        room.h.ui->hotkeyRequests.last().settled({}, !c.hotkeys);
        EXPECT_GE(changes, 1) << "the desktop's answer can come after the room opened";
        // Markers are replaced one by one because the placeholder and the hint hold %2 without %1,
        // and arg() would fill the lowest number it finds. Texts without markers pass through
        // unchanged.
        const auto filled = [&](const QString& text) {
            return QString(text)
                .replace(QStringLiteral("%1"), room.h.runner->panelComboText())
                .replace(QStringLiteral("%2"), room.h.runner->barComboText());
        };
        const RehearsalState v = room.model->state();
        EXPECT_EQ(v.bannerText, filled(c.banner));
        EXPECT_EQ(v.placeholder, filled(c.placeholder));
        EXPECT_EQ(v.hint, filled(c.hint));
    }
}

} // namespace
} // namespace larkspan
