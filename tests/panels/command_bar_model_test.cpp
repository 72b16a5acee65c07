/*
 * Drives the command bar's model without a window. Settings changed through the harness become the
 * vault, prepare() takes an index of it, type() searches that index and sets the selection, and
 * submit() or askProducer() acts on the result. Side effects are written to one list in the order
 * they happen, while chat posts are read from the fake engine. Many tests rest on that order: the
 * bar hides before anything else happens, and hiding clears the model, so whatever is to be posted
 * or asked must be taken from the model beforehand.
 */
#include "panels/command_bar_model.h"

#include "panels/interface_links.h"
#include "runner_fixture.h"
#include "vault/vault_logic.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

// These live at namespace scope so that the settings lambdas can use them without capturing
// anything.
const Asset workbook { "workbook", "Course workbook", "https://example.com/workbook", "", "" };
const Asset refunds { "refunds", "Refund policy", "Refunds are open for 30 days after the workshop.", "",
    "" };
const Asset slides { "slides", "Slides for day one", "https://example.com/slides-day-1", "", "" };

class CommandBarModelTest : public ::testing::Test {
protected:
    // The vault has to be filled before prepare(), because the index keeps the items it found at
    // that moment.
    CommandBarModelTest()
    {
        harness.changeSettings([](AppSettings& s) { s.producerAssets = { workbook, refunds, slides }; });
        model.prepare();
    }

    // Everything except the rehearsal is set up in both cases. setReady(false) therefore means a
    // producer that is one step short, not one that was never configured.
    void setReady(bool ready)
    {
        harness.changeSettings([ready](AppSettings& s) {
            s.agentAccess = true;
            s.agentCommand = "my-agent";
            s.agentConnState = "connected";
            SkillConfig skill;
            skill.enabled = true;
            skill.triggers = { "find the link" };
            s.producerSkills = { skill };
            s.producerRehearsed = ready;
        });
    }

    void type(const QString& text) { model.type(text); }

    // Settles the harness first, so that posts still on their way are counted. The list keeps
    // growing through a test, and a loop has to compare it with an earlier count.
    QList<testing::FakeEngine::Sent> sent()
    {
        harness.settle();
        return harness.engines.zoom->sent();
    }

    CommandBarEffects effects()
    {
        // Each callback appends a tagged entry, so a single comparison of the list checks which
        // effects ran, with what text and in which order.
        CommandBarEffects e;
        // Hiding the bar clears it, as the view does on every dismissal.
        e.hideBar = [this] {
            done << "hide";
            model.clear();
        };
        e.showFailure = [this](const QString& m) { done << "banner:" + m; };
        e.openSettings = [this](SettingsTabTag tab) { done << "settings:" + settingsTabText(tab); };
        e.ask = [this](const QString& q) { done << "ask:" + q; };
        return e;
    }

    // The order of these members matters. The model is built from the runner, and its callbacks
    // write to the list, so both must exist before it and be destroyed after it.
    testing::RunnerHarness harness;
    QStringList done;
    CommandBarModel model { *harness.runner, effects() };
};

TEST_F(CommandBarModelTest, ReturnPostsTheSureMatchAndHidesTheBarFirst)
{
    setReady(true);
    type("  workbook ");
    ASSERT_FALSE(model.hits().isEmpty());
    EXPECT_EQ(model.hits().first().asset.id, "workbook");
    EXPECT_EQ(model.selection(), 0);
    // The search uses the trimmed text, although the typed text had spaces around it.
    EXPECT_EQ(model.searchedFor(), "workbook");

    model.submit();
    // The post goes through the runner and not through an effect, so hiding is the single entry
    // here.
    EXPECT_EQ(done, QStringList({ "hide" }));
    EXPECT_EQ(model.text(), "");
    const auto posts = sent();
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.first().text, vaultLogic::chatText(workbook));
}

TEST_F(CommandBarModelTest, WithoutASureMatchReturnAsksTheReadyProducer)
{
    setReady(true);
    type("  what is the zebra policy?\n");
    // However many weak hits the sentence brings up, the selection is their number, which is the
    // row after the last of them.
    EXPECT_EQ(model.selection(), model.hits().size()) << "the producer row";
    model.submit();
    // The question arrives trimmed and whole even though hiding has already cleared the text, so
    // the model must have copied it first.
    EXPECT_EQ(done, QStringList({ "hide", "ask:what is the zebra policy?" }));
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(CommandBarModelTest, WithTheProducerNotReadyNothingIsChosenUntilDown)
{
    setReady(false);
    type("zebra");
    EXPECT_TRUE(model.hits().isEmpty());
    EXPECT_EQ(model.selection(), -1);
    EXPECT_FALSE(model.showsProducerRow());
    // With no selection and no ready producer both keys do nothing at all, and the bar stays open.
    model.submit();
    model.askProducer(); // Ctrl+Return too
    EXPECT_TRUE(done.isEmpty());

    // The words are spread over several items, which brings up more than one hit without a strong
    // one at the top. The two assertions guard that premise before the arrow is tried.
    type("policy refunds workshop days slides");
    ASSERT_GE(model.hits().size(), 2);
    ASSERT_FALSE(model.hits().first().strong);
    EXPECT_EQ(model.selection(), -1);
    model.down();
    EXPECT_EQ(model.selection(), 0);
    // Copied now, because submitting hides the bar and that clears the model.
    const QString first = model.hits().first().asset.id;
    model.submit();
    EXPECT_EQ(done, QStringList({ "hide" }));
    ASSERT_EQ(sent().size(), 1);
    // Which item ranks first is left open, so the expected text is looked up by the id that was
    // actually first.
    EXPECT_EQ(harness.engines.zoom->sent().first().text,
        vaultLogic::chatText(first == "refunds" ? refunds
                : first == "slides"             ? slides
                                                : workbook));
}

TEST_F(CommandBarModelTest, ReturnBeforeTheResultsCaughtUpOnlySearches)
{
    setReady(true);
    // setText() changes the text without searching, unlike type(). The first submit() sees that
    // the results belong to another text and just searches; the second one posts. Without this, a
    // quick Return could act on a row found for earlier text.
    model.setText("workbook");
    EXPECT_TRUE(model.hits().isEmpty());
    model.submit();
    EXPECT_TRUE(done.isEmpty());
    EXPECT_EQ(model.searchedFor(), "workbook");
    EXPECT_EQ(model.selection(), 0);
    model.submit();
    EXPECT_EQ(done, QStringList({ "hide" }));
    EXPECT_EQ(sent().size(), 1);
}

TEST_F(CommandBarModelTest, WhiteSpaceAloneDoesNothing)
{
    setReady(true);
    type(" \n\t");
    EXPECT_TRUE(model.hits().isEmpty());
    EXPECT_EQ(model.selection(), -1);
    EXPECT_EQ(model.rowCount(), 0);
    model.submit();
    model.askProducer();
    model.down();
    EXPECT_EQ(model.selection(), -1);
    EXPECT_TRUE(done.isEmpty());
}

TEST_F(CommandBarModelTest, CtrlReturnAsksWhateverIsSelected)
{
    setReady(true);
    type("workbook");
    ASSERT_EQ(model.selection(), 0);
    model.askProducer();
    EXPECT_EQ(done, QStringList({ "hide", "ask:workbook" }));
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(CommandBarModelTest, AnItemRemovedOrChangedSinceTheBarOpenedIsNotPosted)
{
    struct Case {
        QString name;
        std::function<void(QList<Asset>&)> edit;
        QString banner; // empty: posted
    };
    // The edits happen between the search and Return. A missing item, a new address or a new title
    // stops the post, while a new note does not.
    const QList<Case> cases {
        { "deleted", [](QList<Asset>& v) { v.removeFirst(); },
            "That item is no longer in your vault — nothing sent" },
        { "new address", [](QList<Asset>& v) { v[0].body = "https://example.com/workbook-v2"; },
            "That item just changed — nothing sent. Open the bar and pick it again." },
        { "new title", [](QList<Asset>& v) { v[0].title = "Workbook (v2)"; },
            "That item just changed — nothing sent. Open the bar and pick it again." },
        { "new note", [](QList<Asset>& v) { v[0].note = "print it"; }, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The previous case's edit is still in the settings, so each round restores the vault and
        // prepares the bar again.
        harness.changeSettings([](AppSettings& s) { s.producerAssets = { workbook, refunds, slides }; });
        model.prepare();
        done.clear();
        const qsizetype before = sent().size();
        type("workbook");
        ASSERT_EQ(model.selection(), 0);
        // The index was taken before this edit, so the hit still describes the old item and the
        // model has to compare it with the current settings when it submits.
        harness.changeSettings([&](AppSettings& s) { c.edit(s.producerAssets); });
        model.submit();
        if (c.banner.isEmpty()) {
            EXPECT_EQ(done, QStringList({ "hide" }));
            EXPECT_EQ(sent().size(), before + 1);
        } else {
            // The failure message follows the hiding, as a successful action would.
            EXPECT_EQ(done, QStringList({ "hide", "banner:" + c.banner }));
            EXPECT_EQ(sent().size(), before);
        }
    }
}

TEST_F(CommandBarModelTest, ASecondOpeningSeesVaultEditsMadeInBetween)
{
    const Asset recording { "rec", "Zoom recording", "https://example.com/recording", "", "" };
    harness.changeSettings([&](AppSettings& s) { s.producerAssets.append(recording); });
    type("recording");
    EXPECT_TRUE(model.hits().isEmpty()) << "the open bar keeps the index it opened with";

    model.prepare();
    EXPECT_EQ(model.text(), "");
    // Three items from the fixture and the one added above.
    EXPECT_EQ(model.index().count(), 4);
    type("recording");
    ASSERT_FALSE(model.hits().isEmpty());
    EXPECT_EQ(model.hits().first().asset.id, "rec");
}

TEST_F(CommandBarModelTest, OpeningSettingsHidesTheBarFirst)
{
    model.openSettings(SettingsTabTag::vault);
    EXPECT_EQ(done, QStringList({ "hide", "settings:vault" }));
}

TEST(CommandBarApplication, OpensSettingsThroughTheLinkStartUpSets)
{
    testing::RunnerHarness harness;
    // The record of opened links is shared by the whole process, so entries left by other tests
    // are dropped first. With no handler set, opening settings is recorded as text.
    interfaceLinks::clearRecorded();
    CommandBarEffects::application(*harness.runner).openSettings(SettingsTabTag::quickPanel);
    EXPECT_EQ(interfaceLinks::recorded(), QStringList { "settings:quickpanel" });

    SettingsTabTag opened = SettingsTabTag::home;
    ActionRunner* with = nullptr;
    interfaceLinks::setOpenSettings([&](SettingsTabTag tag, ActionRunner& runner) {
        opened = tag;
        with = &runner;
    });
    CommandBarEffects::application(*harness.runner).openSettings(SettingsTabTag::producer);
    // The handler refers to local variables of this test, so it must be taken out before they go
    // away.
    interfaceLinks::setOpenSettings({});
    interfaceLinks::clearRecorded();
    EXPECT_EQ(opened, SettingsTabTag::producer);
    EXPECT_EQ(with, harness.runner.get());
}

} // namespace
} // namespace larkspan
