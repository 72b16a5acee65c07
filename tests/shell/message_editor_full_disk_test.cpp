// The message editor typing on a real full disk (a small tmpfs the test mounts over the data
// folder): presets.json stays byte for byte, the banner gives the system's reason, and with room
// again the next edit's write holds every keystroke.

#include "engine/settings_codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "runner_fixture.h"
#include "shell/message_editor_model.h"
#include "shell/messages_tab_model.h"
#include "small_disk.h"
#include "spin_until.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

using testing::RunnerHarness;
using testing::SmallDisk;

TEST(MessageEditorOnAFullDisk, TypingIsToldKeptAndSavedOnceThereIsRoom)
{
    SmallDisk disk(paths::dataFolder(), 512 * 1024);
    LARKSPAN_NEEDS_SMALL_DISK(disk);
    RunnerHarness h;
    h.store->save();
    const QByteArray before = *files::read(h.store->filePath());
    MessagesTabModel tab(*h.runner);
    const QString id = QStringLiteral("hello");
    MessageEditorModel editor({ [&] { return tab.read(id); }, [&](const Preset& p) { tab.write(id, p); } },
        sendLink(id), *h.runner);

    disk.fill();
    editor.setText(QStringLiteral("Hi everyone"));
    editor.setText(QStringLiteral("Hi everyone, welcome"));
    ASSERT_TRUE(larkspan::testing::spinUntil(10, [&] { return h.store->saveProblem().has_value(); }));
    EXPECT_EQ(*files::read(h.store->filePath()), before);
    EXPECT_EQ(h.ui->calls,
        QStringList {
            QString::fromUtf8("red:Couldn't save your messages and vault: No space left on device. Your "
                              "changes are kept while Larkspan runs — free some space.") });
    QStringList names = disk.names();
    names.removeAll(QStringLiteral("larkspan.log"));
    EXPECT_EQ(names, QStringList { QStringLiteral("presets.json") });

    disk.free();
    editor.setLabel(QStringLiteral("Hello all"));
    ASSERT_TRUE(larkspan::testing::spinUntil(10, [&] { return !h.store->saveProblem().has_value(); }));
    h.store->flush();
    const auto saved = settingsCodec::decode(*files::read(h.store->filePath()));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->presets[0],
        (Preset { id, QStringLiteral("Hello all"), QStringLiteral("Hi everyone, welcome") }));
}

} // namespace
} // namespace larkspan
