// POST "/vault" while presets.json cannot be written: the caller learns it, and the items reach
// the file with the next write that works.

#include "endpoint/application_backend.h"
#include "endpoint/vault_routes.h"
#include "engine/settings_codec.h"
#include "meeting/question_radar.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "producer/producer_test_run.h"
#include "producer/staging_center.h"
#include "runner_fixture.h"
#include "small_disk.h"
#include "vault/vault_logic.h"

#include <gtest/gtest.h>
#include <QFile>

using namespace larkspan;
using namespace larkspan::testing;

namespace {

QList<Asset> savedVault(PresetStore& store)
{
    return settingsCodec::decode(files::read(store.filePath()).value_or(""))->settings.producerAssets;
}

// The application's own endpoint backend over a runner harness.
struct ApplicationEndpoint {
    RunnerHarness h;
    StagingCenter staging;
    ProducerTestRun connectionTest;
    QuestionRadar radar { h.clock };
    ApplicationBackend backend { { h.runner.get(), &staging, &connectionTest, &radar, &h.link } };
};

} // namespace

TEST(VaultRoutesSaving, AWriteThatCannotBeSavedAnswersAnError)
{
    ApplicationEndpoint endpoint;
    RunnerHarness& h = endpoint.h;
    ApplicationBackend& backend = endpoint.backend;
    h.store->save();
    const QByteArray before = *files::read(h.store->filePath());

    files::failWholeWrites(QStringLiteral("No space left on device"));
    const QByteArray refused
        = vaultRoutes::write(R"({"items":[{"title":"Slides","url":"https://example.org/slides"}]})", backend);
    files::failWholeWrites(std::nullopt);

    const QString sentence
        = QString::fromUtf8("Couldn't save your messages and vault: No space left on device. Your "
                            "changes are kept while Larkspan runs — free some space.");
    EXPECT_EQ(refused, QStringLiteral(R"({"error":"%1"})").arg(sentence).toUtf8());
    EXPECT_EQ(*files::read(h.store->filePath()), before);
    EXPECT_EQ(h.logLines().last(),
        QStringLiteral(
            "vault\tFAIL\t0\tlocal endpoint: added 1, updated 0, skipped 0, not saved (No space left on "
            "device)"));
    EXPECT_EQ(h.ui->calls, QStringList { QStringLiteral("red:") + sentence });

    // Room again: the next write holds the earlier item and its own.
    const QByteArray accepted
        = vaultRoutes::write(R"({"items":[{"title":"Notes","text":"Bring pens"}]})", backend);
    EXPECT_EQ(accepted, R"({"added":1,"skipped":0,"total":2,"updated":0})");
    const QList<Asset> saved = savedVault(*h.store);
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].title, "Slides");
    EXPECT_EQ(saved[1].title, "Notes");
    EXPECT_EQ(h.logLines().last(), "vault\tOK\t0\tlocal endpoint: added 1, updated 0, skipped 0");
}

// The vault routes never answer "added" for a change that will not be kept: on a file system gone
// read-only, an unreadable presets.json cannot be set aside, nothing is saved this session, and a
// vault add says so with the reason (a real read-only tmpfs over the data folder).
TEST(VaultRoutesSaving, AWriteInASessionThatSavesNothingAnswersAnError)
{
    SmallDisk disk(paths::dataFolderPath());
    LARKSPAN_NEEDS_SMALL_DISK(disk);
    QFile damaged(paths::dataFolderPath() + "/presets.json");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("<<<<<<< a sync conflict");
    damaged.close();
    ASSERT_TRUE(disk.makeReadOnly());
    {
        ApplicationEndpoint endpoint;
        RunnerHarness& h = endpoint.h;
        ApplicationBackend& backend = endpoint.backend;
        ASSERT_TRUE(h.store->saveDisabled());
        const QByteArray refused = vaultRoutes::write(
            R"({"items":[{"title":"Slides","url":"https://example.org/slides"}]})", backend);
        EXPECT_EQ(refused,
            QString::fromUtf8(
                R"({"error":"Couldn't save your messages and vault: presets.json could not be read and could )"
                R"(not be set aside (Read-only file system), so nothing is saved this session. Your changes )"
                R"(are kept while Larkspan runs."})")
                .toUtf8());
    }
    ASSERT_TRUE(disk.makeWritable());
}

// A full vault: the new items are skipped, and the reply says why.
TEST(VaultRoutesSaving, NewItemsAFullVaultLeavesOutAreNamedAsSuch)
{
    ApplicationEndpoint endpoint;
    RunnerHarness& h = endpoint.h;
    ApplicationBackend& backend = endpoint.backend;
    AppSettings s = h.store->settings();
    for (int i = 0; i < vaultLogic::maxItems; ++i)
        s.producerAssets << Asset { QString::number(i), "Item " + QString::number(i),
            "https://example.org/" + QString::number(i), {}, {} };
    h.store->setSettings(s);
    const QByteArray reply = vaultRoutes::write(
        R"({"items":[{"title":"One","url":"https://example.org/one"},{"title":"Two","text":"two"}]})",
        backend);
    EXPECT_EQ(reply,
        R"j({"added":0,"full":2,"note":"2 left out: the vault is full (5,000 items at most)","skipped":2,)j"
        R"j("total":5000,"updated":0})j");
}
