/*
 * Checks the overview's model: its lead text, its copy buttons, the agent switch and the saved
 * count. Copies go to a recording session installed in place of the desktop's, so the clipboard
 * can be read back, and the "Copied" titles expire on the harness's hand-driven clock. The switch
 * is followed through the harness's store into the settings file, and back again when the setting
 * changes elsewhere. The lead and count texts are static functions, tested without a fixture.
 */
#include "manual_scheduler.h"
#include "platform/user_session_recording.h"
#include "vault/views/vault_copy.h"
#include "vault/views/vault_overview_model.h"
#include "vault_views_fixture.h"

#include <gtest/gtest.h>
#include <QFile>

namespace larkspan {
namespace {

struct VaultOverviewModelTest : ::testing::Test {
    // Runs after the members are built, so the model exists before this session is installed; a
    // copy has to find the session at the time it is made.
    void SetUp() override { platform::installUserSession(session); }
    // The installed session is global to the process, so later tests would otherwise keep this
    // recording one.
    void TearDown() override { platform::installUserSession(platform::makeDesktopUserSession()); }
    std::optional<QString> clipboard() { return session->pasteboard().string(); }

    std::shared_ptr<platform::RecordingUserSession> session
        = std::make_shared<platform::RecordingUserSession>();
    testing::VaultHarness h;
    VaultOverviewModel model { *h.store, testing::manualScheduler(h.clock) };
};

// The combination is passed in both cases; without hotkeys the text leaves it out and names the
// command to bind instead.
TEST(VaultOverviewLead, NamesTheAskBarsCombinationOnlyWhereTheDesktopBindsIt)
{
    struct Case {
        bool hotkeys;
        QString lead;
    };
    const Case cases[] = {
        { true,
            "Every link, answer and snippet you might want mid-meeting. Press Ctrl+Alt+K, type a few "
            "letters, press Return — it's in the chat." },
        { false,
            "Every link, answer and snippet you might want mid-meeting. Bind larkspan larkspan://ask to "
            "a key in your desktop's keyboard settings, press it, type a few letters, press Return — "
            "it's in the chat." },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VaultOverviewModel::leadText(QStringLiteral("Ctrl+Alt+K"), c.hotkeys), c.lead) << c.hotkeys;
}

TEST_F(VaultOverviewModelTest, EachCopyButtonReadsCopiedForItsOwnSpell)
{
    EXPECT_EQ(model.promptButtonTitle(), QStringLiteral("Copy the prompt"));
    EXPECT_EQ(model.requestButtonTitle(), QStringLiteral("Copy"));

    // The tag, not the text, decides which button reads "Copied".
    model.copy(vaultCopy::prompt(), VaultOverviewModel::promptTag);
    EXPECT_EQ(clipboard(), vaultCopy::prompt());
    EXPECT_EQ(model.promptButtonTitle(), QStringLiteral("Copied"));

    // The request within 1.6 s takes "Copied" over at once.
    h.clock.advance(1.0);
    // One tag is held at a time, so this copy clears the prompt's title. The prompt's timer is due
    // at 1.6 s, this one's at 1.0 + 1.6 = 2.6 s.
    model.copy(vaultCopy::requestExample(), VaultOverviewModel::requestTag);
    EXPECT_EQ(clipboard(), vaultCopy::requestExample());
    EXPECT_EQ(model.promptButtonTitle(), QStringLiteral("Copy the prompt"));
    EXPECT_EQ(model.requestButtonTitle(), QStringLiteral("Copied"));

    // The prompt's timer runs out without cutting the request's short…
    h.clock.advance(0.7);
    // Now at 1.7 s: the first timer has fired and must leave a newer tag alone.
    EXPECT_EQ(model.requestButtonTitle(), QStringLiteral("Copied"));
    // …which resets 1.6 s after its own copy.
    h.clock.advance(0.85);
    // At 2.55 s, just short of 2.6 s; the next step goes to 2.65 s.
    EXPECT_EQ(model.requestButtonTitle(), QStringLiteral("Copied"));
    h.clock.advance(0.1);
    EXPECT_EQ(model.requestButtonTitle(), QStringLiteral("Copy"));
    EXPECT_EQ(model.copied(), QString());
}

TEST_F(VaultOverviewModelTest, ACopyReplacesWhateverWasOnTheClipboard)
{
    session->pasteboard().setString(QStringLiteral("the host's own text"));
    model.copy(QStringLiteral("x"), VaultOverviewModel::requestTag);
    EXPECT_EQ(clipboard(), QStringLiteral("x"));
    // A closed overview leaves its timer harmless.
    auto* shortLived = new VaultOverviewModel(*h.store, testing::manualScheduler(h.clock));
    shortLived->copy(QStringLiteral("y"), VaultOverviewModel::promptTag);
    // Deleted with its reset still pending. Advancing 2 s passes the moment it was due, so a
    // callback that touched the dead model would run then.
    delete shortLived;
    h.clock.advance(2);
    EXPECT_EQ(model.copied(), QString());
}

TEST_F(VaultOverviewModelTest, TheAgentSwitchWritesTheSettingAndSavesAndFollowsOtherChanges)
{
    int follows = 0;
    QObject::connect(&model, &VaultOverviewModel::agentAccessChanged, [&] { ++follows; });
    // Kept to show that saving the setting leaves the items alone.
    const QList<Asset> vaultBefore = h.vault();

    model.setAgentAccess(true);
    EXPECT_TRUE(h.settings().agentAccess);
    EXPECT_EQ(h.commits, 1);
    QFile file(h.store->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Matches the file's exact spacing, so a change in how the JSON is written would fail here
    // too.
    EXPECT_TRUE(file.readAll().contains("\"agentAccess\": true"));
    EXPECT_EQ(h.vault(), vaultBefore);

    // Turned off elsewhere (the AI Producer tab): the switch here follows.
    h.changeSettings([](AppSettings& s) { s.agentAccess = false; });
    EXPECT_FALSE(model.agentAccess());
    // Two covers both changes: the model's own write signals as well as the outside one.
    EXPECT_EQ(follows, 2);
}

TEST(VaultOverviewModelText, SavedCount)
{
    // Zero gets its own wording; one and many share the same form.
    EXPECT_EQ(VaultOverviewModel::savedText(0), QStringLiteral("Nothing saved yet"));
    EXPECT_EQ(VaultOverviewModel::savedText(1), QStringLiteral("1 saved"));
    EXPECT_EQ(VaultOverviewModel::savedText(42), QStringLiteral("42 saved"));
}

} // namespace
} // namespace larkspan
