// The running application with its data folder on a real full disk (a small tmpfs the test
// mounts): POST /vault answers an error in the system's words instead of "added", presets.json
// stays byte for byte as it was (small or large), nothing is blamed on another program, and once
// there is room the next add holds every change.

#include "app_fixture.h"
#include "small_disk.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

using namespace larkspan::testing;

namespace {

QString folder()
{
    return currentHome().dataHome() + QStringLiteral("/Larkspan");
}

QByteArray presetsBytes()
{
    QFile file(folder() + QStringLiteral("/presets.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The endpoint's usual document with `items` vault items.
QString documentWithVault(int items)
{
    QJsonObject root = QJsonDocument::fromJson(presetsDocument(true, false).toUtf8()).object();
    QJsonObject settings = root.value(QStringLiteral("settings")).toObject();
    QJsonArray assets;
    for (int i = 0; i < items; ++i) {
        assets.append(QJsonObject { { QStringLiteral("id"), QStringLiteral("item-%1").arg(i) },
            { QStringLiteral("title"), QStringLiteral("Vault item %1").arg(i) },
            { QStringLiteral("body"), QStringLiteral("https://example.org/vault/%1").arg(i) },
            { QStringLiteral("tags"), QStringLiteral("workshop") }, { QStringLiteral("note"), QString() } });
    }
    settings.insert(QStringLiteral("producerAssets"), assets);
    root.insert(QStringLiteral("settings"), settings);
    return QString::fromUtf8(QJsonDocument(root).toJson());
}

struct Case {
    const char* name;
    int items;
    qint64 leave;
};

class FullDiskEndpoint : public ::testing::TestWithParam<Case> { };

TEST_P(FullDiskEndpoint, AVaultAddIsRefusedWithTheReasonAndHeldOnceThereIsRoom)
{
    const Case c = GetParam();
    SmallDisk disk(folder(), 1 << 20);
    LARKSPAN_NEEDS_SMALL_DISK(disk);
    RunningApp app(documentWithVault(c.items));
    ASSERT_TRUE(app.waitUntilAnswering()) << app.process().readAllStandardError().toStdString();
    const QByteArray before = presetsBytes();
    ASSERT_FALSE(before.isEmpty());

    disk.fill(c.leave);
    const QByteArray refused = app.post(
        QStringLiteral("/vault"), R"({"items":[{"title":"Kept?","url":"https://full.example/a"}]})");
    EXPECT_FALSE(refused.contains("\"added\"")) << refused.toStdString();
    EXPECT_TRUE(refused.contains("No space left on device")) << refused.toStdString();
    EXPECT_EQ(presetsBytes(), before);
    // A moment later: still whole, and no unreadable file of its own making blamed on anyone.
    QThread::msleep(1500);
    EXPECT_EQ(presetsBytes(), before);
    QStringList names = disk.names();
    names.removeAll(QStringLiteral("larkspan.log"));
    EXPECT_EQ(names, QStringList { QStringLiteral("presets.json") });
    EXPECT_FALSE(app.activityLog().contains(QStringLiteral("another program")));

    disk.free();
    const QByteArray added = app.post(
        QStringLiteral("/vault"), R"({"items":[{"title":"After","url":"https://after.example/b"}]})");
    EXPECT_TRUE(added.contains("\"added\":1")) << added.toStdString();
    const QByteArray after = presetsBytes();
    EXPECT_TRUE(after.contains("https://full.example/a"));
    EXPECT_TRUE(after.contains("https://after.example/b"));
    EXPECT_EQ(QJsonDocument::fromJson(after)
                  .object()
                  .value(QStringLiteral("settings"))
                  .toObject()
                  .value(QStringLiteral("producerAssets"))
                  .toArray()
                  .size(),
        c.items + 2);
}

INSTANTIATE_TEST_SUITE_P(RealTmpfs, FullDiskEndpoint,
    ::testing::Values(
        Case { "Small", 3, 0 }, Case { "Large", 1500, 0 }, Case { "LargeSomeRoom", 1500, 48 * 1024 }),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
