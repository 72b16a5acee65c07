/*
 * Drives a real ProducerTab widget through its settings, cards, custom skill sheet and practice
 * room, then saves screenshots in both appearances. A TabFixture supplies the settings, test run
 * and job queue, and Tab puts a widget on top with its own staging center. Settings that a
 * scenario depends on from the start must be in place before Tab is built, because its constructor
 * shows the model and drains the queued jobs. After that, clicks go in through the widgets,
 * pumpMain or processEvents delivers what they posted, and the checks read back labels, model
 * state or saved settings.
 */
#include "producer/views/producer_tab.h"

#include "engine/preset_store.h"
#include "producer/skill_catalog.h"
#include "producer/staging_center.h"
#include "producer/token_store.h"
#include "producer/views/custom_skill_sheet.h"
#include "producer/views/rehearsal_console.h"
#include "producer/views/skill_card.h"
#include "producer/views/staged_card.h"
#include "producer_views_fixture.h"
#include "screenshot.h"
#include "shell/settings_tabs.h"
#include "ui/clickable_disclosure.h"
#include "ui/settings_nav.h"
#include "ui/stored_text_edit.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

namespace larkspan {
namespace {

using testing::Appearance;
using testing::TabFixture;

// Stands for a login shell command that succeeded. Tab falls back on it, so a test has to pass its
// own run function to get a computer where the lookup fails.
const LoginShellResult yes { true, QStringLiteral("ok") };

// A tab on the fixture: its own staging center, asks recorded instead of sent.
struct Tab {
    // Leaves the tab settled: by the time the constructor returns, the model has been shown and
    // the job queue is empty. Tests can therefore check state straight away.
    explicit Tab(TabFixture& f, agentRegistration::ShellRun run = {})
        : f(f)
    {
        // An empty std::function throws when called, so a default is put in before the options
        // copy it.
        if (!run)
            run = [](const QString&) { return yes; };
        ProducerTab::Options options;
        options.test = f.test.get();
        options.staging = &center;
        options.model.run = run;
        // Background work is only queued here and runs on the test's own thread when runAllJobs is
        // called, which keeps the order of results fixed. Secrets work, by contrast, runs at once
        // inside the call.
        options.model.background = [&f](dispatch::Work work) { f.jobs.push_back(std::move(work)); };
        options.model.fullName = [] { return QStringLiteral("Ada Lovelace"); };
        options.model.secrets = [](dispatch::Work work) { work(); };
        options.practice.defaults = &f.h.defaults;
        options.practice.dispatch = [this](const QString& ask) { asked << ask; };
        tab = std::make_unique<ProducerTab>(*f.h.runner, options);
        // The order matters: draining after onShown also finishes whatever showing the model
        // queued.
        tab->model().onShown();
        f.runAllJobs();
    }

    // Sizes the tab so its whole scrolled content lands in the picture. The first resize fixes the
    // width at 640 so the content can lay itself out, then the height follows its size hint plus 4
    // pixels: a hint of 900 gives a tab 904 high. Tests treat an empty result as a failed save.
    QString shoot(const QString& name)
    {
        tab->resize(640, 600);
        auto* scroll = tab->findChild<QScrollArea*>();
        scroll->widget()->adjustSize();
        tab->resize(640, scroll->widget()->sizeHint().height() + 4);
        return testing::saveScreenshot(tab.get(), name);
    }

    // Member order is part of the design. The center is initialised from processes, so it must
    // come after it, and tab comes last so that it is destroyed first, while the center and the
    // list its options point at still exist.
    TabFixture& f;
    testing::RecordingProcessRunner processes;
    StagingCenter center { testing::stagingOn(processes) };
    QStringList asked;
    std::unique_ptr<ProducerTab> tab;
};

// Asks isVisibleTo(w) rather than isVisible(), because the tab is never shown on screen in these
// tests and isVisible() would be false for each label. Labels hidden inside the tab are still left
// out.
QStringList visibleTexts(const QWidget* w)
{
    QStringList texts;
    for (const QLabel* l : w->findChildren<QLabel*>()) {
        if (l->isVisibleTo(w) && !l->text().isEmpty())
            texts << l->text();
    }
    return texts;
}

// Matches the raw text exactly, mnemonic ampersands included, and returns the first hit or null.
// Hidden and disabled buttons match too.
QPushButton* button(const QWidget* w, const QString& text)
{
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Puts the fixture in the connected state with the default skills. Tests that build a Tab call
// this first, so the tab starts out with teaching and practice open.
void connectAndTeach(TabFixture& f)
{
    f.setSettings([](AppSettings& s) {
        s.agentAccess = true;
        s.agentKind = QStringLiteral("claude");
        s.agentCommand = agentProviders::commandTemplate(QStringLiteral("claude"));
        s.agentConnState = QStringLiteral("connected");
        s.producerSkills = skillCatalog::defaultConfigs();
        s.hostName = QStringLiteral("Ada");
    });
}

TEST(ProducerTabState, IsTheSettingsWindowsProducerTab)
{
    EXPECT_TRUE(settingsTabFactory(SettingsTabTag::producer));
}

TEST(ProducerTabState, TeachingAndPracticeOpenOnlyOnceConnected)
{
    TabFixture f;
    Tab t(f);
    EXPECT_FALSE(t.tab->teachingBlock()->isEnabled());
    EXPECT_EQ(t.tab->practiceRoom(), nullptr);
    EXPECT_TRUE(visibleTexts(t.tab.get()).contains("The practice room opens once your AI is connected."));
    // The vault card works all the same.
    SettingsNav::shared().setTab(QStringLiteral("producer"));
    button(t.tab.get(), "Open Vault")->click();
    EXPECT_EQ(SettingsNav::shared().tab(), QStringLiteral("vault"));

    // The tab is already built, so this checks that it follows a settings change without being
    // recreated. The practice room goes from null to an object at this point.
    f.setSettings([](AppSettings& s) { s.agentConnState = QStringLiteral("connected"); });
    EXPECT_TRUE(t.tab->teachingBlock()->isEnabled());
    ASSERT_NE(t.tab->practiceRoom(), nullptr);
}

// A tool staged a reply through the endpoint (the README's curl example does) on a computer
// without Claude Code: the tab says what happened and offers no test that could only fail.
TEST(ProducerTabState, AStagedReplyWithoutTheAgentShowsNoContradictingStatus)
{
    for (bool dark : { false, true }) {
        Appearance appearance(dark);
        TabFixture f;
        // Both the saved settings and the test run claim a connection, while the shell lookup
        // below fails. That sets up the contradiction the tab has to resolve in its wording.
        f.setSettings([](AppSettings& s) {
            s.agentAccess = true;
            s.agentKind = QStringLiteral("claude");
            s.agentCommand = agentProviders::commandTemplate(QStringLiteral("claude"));
            s.agentConnState = QStringLiteral("connected");
        });
        f.test->setState(QStringLiteral("connected"));
        f.test->setDetail(QStringLiteral("your producer staged a real draft"));
        Tab t(f, [](const QString&) { return LoginShellResult { false, {} }; });
        testing::pumpMain();

        const QStringList texts = visibleTexts(t.tab.get());
        EXPECT_TRUE(texts.contains("No AI agent found on this computer."));
        EXPECT_TRUE(texts.contains(
            "An agent staged a reply through the endpoint — no Claude Code found on this computer"));
        // Scans all visible labels, not just the status line, so a stale "connected" message
        // elsewhere in the tab fails the test as well.
        for (const QString& text : texts) {
            EXPECT_FALSE(text.startsWith("Connected")) << text.toStdString();
            EXPECT_NE(text, QStringLiteral("Ready for live asks"));
        }
        QPushButton* test = button(t.tab.get(), "Test connection");
        ASSERT_NE(test, nullptr);
        EXPECT_FALSE(test->isEnabled());
        // The checklist agrees: the connection step is still open.
        EXPECT_FALSE(t.tab->model().state().ready);
        EXPECT_FALSE(t.shoot("producer-tab-staged-without-agent-" + Appearance::name(dark)).isEmpty());
    }
}

TEST(ProducerTabState, ACustomSkillShowsAtOnceAndIsSavedWithTheNextSave)
{
    TabFixture f;
    connectAndTeach(f);
    Tab t(f);
    // Counted before the sheet opens, so the test doesn't depend on how many skills the catalog
    // ships.
    const qsizetype before = t.tab->skillCards().size();
    auto* sheet = qobject_cast<CustomSkillSheet*>(t.tab->openCustomSkillSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(sheet->addButton()->isEnabled());
    sheet->nameField()->setText(QStringLiteral("Post the Icebreaker!"));
    // A space and a tab count as no phrase: the add button needs real text in the phrase as well
    // as a name.
    sheet->phraseField()->setText(QStringLiteral(" \t"));
    EXPECT_FALSE(sheet->addButton()->isEnabled());
    sheet->phraseField()->setText(QStringLiteral("kick off the icebreaker"));
    EXPECT_TRUE(sheet->addButton()->isEnabled());
    sheet->addButton()->click();
    QApplication::processEvents();
    ASSERT_EQ(t.tab->skillCards().size(), before + 1);
    // The id is derived from the name: "Post the Icebreaker!" loses its capitals and exclamation
    // mark, and its spaces become hyphens.
    EXPECT_EQ(t.tab->model().configs().last().id, QStringLiteral("post-the-icebreaker"));
    // The new skill lives only in the model so far; the stored settings keep the old count until
    // the save button is clicked.
    EXPECT_EQ(f.h.settings().producerSkills.size(), before);
    // The double ampersand is how Qt writes a literal one in a button label, and the lookup
    // compares that raw form.
    button(t.tab.get(), "Save && teach my producer")->click();
    EXPECT_EQ(f.savedSettings().producerSkills.last().id, QStringLiteral("post-the-icebreaker"));
}

TEST(ProducerTabState, SkillCardEditsItsEntry)
{
    TabFixture f;
    connectAndTeach(f);
    Tab t(f);
    SkillCard* card = t.tab->skillCards().first();
    const bool wasOn = t.tab->model().configs().first().enabled;
    // Brings the card to enabled whatever the catalog's default is, so the next two clicks are
    // known to switch it off and on again.
    if (!wasOn)
        card->enabledBox()->click();
    EXPECT_TRUE(card->detailsShown());
    card->enabledBox()->click();
    EXPECT_FALSE(t.tab->model().configs().first().enabled);
    EXPECT_FALSE(card->detailsShown());
    card->enabledBox()->click();
    EXPECT_TRUE(card->detailsShown());

    // Remove every phrase: the warning shows; a new empty phrase keeps it.
    while (!t.tab->model().configs().first().triggers.isEmpty()) {
        QPushButton* remove = nullptr;
        // Looked up afresh on each pass because removing a phrase changes the card's children.
        // Without a break the loop keeps the last match, so phrases go from the last button found.
        for (QPushButton* b : card->findChildren<QPushButton*>()) {
            if (b->accessibleName() == u"Remove phrase")
                remove = b;
        }
        ASSERT_TRUE(remove);
        remove->click();
        QApplication::processEvents();
        // processEvents leaves deferred deletions pending, so they are sent explicitly. Otherwise
        // a removed row's button could be found again and clicked on the next pass.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(card->warningShown());
    button(card, "+ Add a phrase")->click();
    EXPECT_TRUE(card->warningShown());
    auto fields = card->findChildren<QLineEdit*>();
    QLineEdit* phrase = nullptr;
    for (QLineEdit* e : fields) {
        if (e->placeholderText() == u"a phrase you'd actually say")
            phrase = e;
    }
    ASSERT_TRUE(phrase);
    phrase->setFocus();
    // Inserts at the cursor, as typing would. The first real text clears the warning and reaches
    // the model as the only trigger, so the blank row left no empty entry behind.
    phrase->insert(QStringLiteral("find the article"));
    EXPECT_FALSE(card->warningShown());
    EXPECT_EQ(t.tab->model().configs().first().triggers, QStringList { "find the article" });
}

TEST(ProducerTabState, PracticeApprovalPostsNothingEvenAfterAnEdit)
{
    TabFixture f;
    connectAndTeach(f);
    Tab t(f);
    int approvals = 0;
    // Counts calls to the handler that receives approved messages; the count has to stay at zero
    // for a practice card.
    t.center.onApprove = [&](const StagedMessage&) { ++approvals; };
    // The ask is dispatched and pumped before the reply is staged, so the reply arrives while that
    // practice ask is the current one.
    t.center.dispatch(QStringLiteral("find the article"), QStringLiteral("true"), {}, true);
    testing::pumpMain();
    t.center.stage(QStringLiteral("Here is the article"), {}, {}, StagedKind::draft);
    testing::pumpMain();
    RehearsalConsole* room = t.tab->practiceRoom();
    ASSERT_TRUE(room);
    auto* card = room->practiceList()->findChild<StagedCard*>();
    ASSERT_TRUE(card);
    // Approves while the edit is still open and differs from the staged text, so the edited path
    // is covered as well. Afterwards the card is gone from the center, yet neither the approval
    // handler nor the Zoom engine has received anything.
    card->editor().beginEdit();
    card->editor().setEditedText(QStringLiteral("Something else entirely"));
    card->approveButton()->click();
    testing::pumpMain();
    EXPECT_EQ(approvals, 0);
    EXPECT_TRUE(t.center.staged().isEmpty());
    EXPECT_TRUE(f.h.engines.zoom->sent().isEmpty());
}

// Each scene sits in its own block so that its fixture is destroyed before the next is built.
// Fixtures install process-wide stores and clear them on destruction, so two overlapping ones
// would disturb each other.
TEST(ProducerTabState, Screenshots)
{
    for (bool dark : { false, true }) {
        Appearance appearance(dark);
        const QString suffix = QStringLiteral("-") + Appearance::name(dark);
        {
            TabFixture f;
            Tab t(f, [](const QString&) { return LoginShellResult { false, {} }; });
            EXPECT_FALSE(t.shoot("producer-tab-not-ready" + suffix).isEmpty());
        }
        {
            TabFixture f;
            connectAndTeach(f);
            f.setSettings([](AppSettings& s) { s.producerRehearsed = true; });
            Tab t(f);
            // The test has to be running before the reply is handed in, since received plays the
            // agent's answer to it.
            t.tab->model().testConnection();
            f.test->received(QStringLiteral("stage ok web:ok"));
            testing::pumpMain();
            EXPECT_EQ(t.tab->model().state().testHeadline, QStringLiteral("Connected — ready for live asks"));
            EXPECT_FALSE(t.shoot("producer-tab-connected" + suffix).isEmpty());
        }
        {
            TabFixture f;
            f.setSettings([](AppSettings& s) {
                s.agentAccess = true;
                s.agentKind = QStringLiteral("custom");
                s.agentCommand = QStringLiteral("my-agent --prompt \"$LARKSPAN_INSTRUCTION\"");
            });
            Tab t(f);
            t.tab->model().testConnection();
            // Ends the first started process, index 0, with status 2, empty standard output and
            // the usage text on standard error. The details are expanded afterwards so the picture
            // includes that output.
            f.processes.exit(0, 2, {}, "my-agent: unknown option --prompt\nusage: my-agent [-p PROMPT]");
            testing::pumpMain();
            t.tab->model().setShowTestDetails(true);
            t.tab->model().setShowAdvanced(true);
            EXPECT_FALSE(t.shoot("producer-tab-failed-details" + suffix).isEmpty());
        }
        {
            TabFixture f;
            f.setSettings([](AppSettings& s) {
                s.agentAccess = true;
                s.agentKind = QStringLiteral("claude");
                s.agentCommand = agentProviders::commandTemplate(QStringLiteral("claude"));
            });
            Tab t(f);
            t.tab->model().testConnection();
            // Here the message comes on standard output with status 1, and the model has to
            // recognise it as a sign-in problem and offer login help.
            f.processes.exit(0, 1, "Not logged in · Please run /login");
            testing::pumpMain();
            EXPECT_TRUE(t.tab->model().state().showLoginHelp);
            EXPECT_FALSE(t.shoot("producer-tab-needs-sign-in" + suffix).isEmpty());
        }
        {
            TabFixture f;
            f.setSettings([](AppSettings& s) {
                s.agentAccess = true;
                s.agentKind = QStringLiteral("kimi");
                s.agentCommand = agentProviders::commandTemplate(QStringLiteral("kimi"));
            });
            // Saved after the fixture has installed its secret store and before the tab is built,
            // so the key is already there when the tab first looks.
            tokenStore::save(QStringLiteral("sk-abc"), tokenStore::kimiAccount);
            Tab t(f);
            EXPECT_FALSE(t.shoot("producer-tab-kimi" + suffix).isEmpty());
        }
        {
            TabFixture f;
            connectAndTeach(f);
            QList<SkillConfig> configs = skillCatalog::defaultConfigs();
            // The card edits the entry through this reference instead of holding its own list, so
            // configs is declared first and outlives it.
            SkillCard card([&configs]() -> SkillConfig& { return configs[0]; },
                [] { return QStringLiteral("Ada"); }, {});
            if (!configs[0].enabled)
                card.enabledBox()->click();
            card.preview()->setExpanded(true);
            card.resize(560, 100);
            card.show(); // the opened preview's layout settles on screen (offscreen here)
            QApplication::processEvents();
            // The height of 100 was only a starting value; once the opened preview has been laid
            // out, the size hint gives the real one.
            card.resize(560, card.sizeHint().height());
            QApplication::processEvents();
            EXPECT_FALSE(testing::saveScreenshot(&card, "skill-card-preview" + suffix).isEmpty());
        }
        {
            CustomSkillSheet sheet([](const SkillConfig&) {});
            sheet.nameField()->setText(QStringLiteral("Post the icebreaker"));
            sheet.phraseField()->setText(QStringLiteral("kick off the icebreaker"));
            sheet.stepsField()->setPlainText(QStringLiteral("Post the icebreaker question from my vault."));
            EXPECT_FALSE(testing::saveScreenshot(&sheet, "custom-skill-sheet" + suffix).isEmpty());
        }
        {
            TabFixture f;
            connectAndTeach(f);
            Tab t(f);
            t.center.dispatch(
                QStringLiteral("Can you find the article on pricing?"), QStringLiteral("true"), {}, true);
            testing::pumpMain();
            t.center.stage(QStringLiteral("Here's the pricing article: https://yourwebsite.example/pricing"),
                {}, QStringLiteral("find-article"), StagedKind::draft);
            // The second ask goes out only after the first has its reply, so the room shows one
            // draft and one blocker, each under its own ask.
            t.center.dispatch(QStringLiteral("Run the poll"), QStringLiteral("true"), {}, true);
            testing::pumpMain();
            t.center.stage(QStringLiteral("I can't start polls."), QStringLiteral("host controls"), {},
                StagedKind::blocker);
            testing::pumpMain();
            RehearsalConsoleModel::Options options;
            options.defaults = &f.h.defaults;
            // A separate console on the tab's staging center, so it shows the cards staged above
            // without the rest of the tab around it.
            RehearsalConsole room(*f.h.runner, t.center, options);
            room.resize(600, room.sizeHint().height());
            EXPECT_FALSE(testing::saveScreenshot(&room, "practice-room" + suffix).isEmpty());
        }
    }
}

} // namespace
} // namespace larkspan
