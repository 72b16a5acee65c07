/*
 * Tests the model behind the message editor without its widgets. The model holds a binding, a pair
 * of functions that read and write one message: an edit reads the stored message, changes one
 * field and writes the whole message back. The first test binds it to a message in the fixture,
 * the second to the store for sending and copying, and the last goes through MessagesTabModel to
 * the file while writes are made to fail.
 */
#include "engine/preset_store.h"
#include "engine/settings_codec.h"
#include "platform/files.h"
#include "platform/user_session.h"
#include "platform/user_session_recording.h"
#include "runner_fixture.h"
#include "shell/message_editor_model.h"
#include "shell/messages_tab_model.h"
#include "spin_until.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace larkspan {
namespace {

using testing::RunnerHarness;

// A message kept in the test: the binding reads and writes it, counting the writes.
struct MessageEditorModelTest : ::testing::Test {
    // Both functions capture the fixture, so it must outlive the model that gets them.
    MessageEditorModel::Binding binding()
    {
        return { [this] { return stored; },
            [this](const Preset& p) {
                stored = p;
                ++writes;
            } };
    }

    RunnerHarness h;
    // White space only: the text counts as blank although it has three characters.
    Preset stored { QStringLiteral("message-1"), QStringLiteral("Pause"), QStringLiteral("  \n") };
    int writes = 0;
};

TEST_F(MessageEditorModelTest, EachEditWritesItsOwnFieldAndTheStateFollowsTheStoredText)
{
    MessageEditorModel model(binding(), sendLink(stored.id), *h.runner);
    EXPECT_EQ(model.state(), (MessageEditorState { true, QStringLiteral("3 characters") }));
    QSignalSpy changes(&model, &MessageEditorModel::stateChanged);

    // Characters are counted as a reader sees them: in the second text the hand with its skin tone
    // is one and so is \r\n, which makes H, i, space, hand and line end five.
    const struct {
        QString text;
        MessageEditorState state;
    } cases[] = {
        { QStringLiteral("x"), { false, QStringLiteral("1 character") } },
        { QStringLiteral("Hi 👋🏽\r\n"), { false, QStringLiteral("5 characters") } },
        { QStringLiteral(" \t"), { true, QStringLiteral("2 characters") } },
        { QString(), { true, QStringLiteral("0 characters") } },
    };
    for (const auto& c : cases) {
        model.setText(c.text);
        EXPECT_EQ(stored.text, c.text);
        EXPECT_EQ(stored.label, QStringLiteral("Pause"));
        EXPECT_EQ(model.state(), c.state) << c.text.toStdString();
    }
    // Each of the four texts gives a state different from the one before, so each edit signals
    // once.
    EXPECT_EQ(changes.size(), 4);

    stored.text = QStringLiteral("a\u00a0b\r\n"); // changed elsewhere: the label's write keeps it
    model.setLabel(QStringLiteral("Pause!"));
    EXPECT_EQ(stored,
        (Preset { QStringLiteral("message-1"), QStringLiteral("Pause!"), QStringLiteral("a\u00a0b\r\n") }));
    // Only the label was set, yet the state follows the text that was changed behind the model's
    // back.
    EXPECT_FALSE(model.state().blank);
    // Four text edits and one label edit, with one write each.
    EXPECT_EQ(writes, 5);
}

TEST_F(MessageEditorModelTest, TestIsADryRunSendIsRealAndCopyPutsTheLinkOnTheClipboard)
{
    // The space and the question mark in the id make the link depend on proper encoding.
    h.store->setPresets({ { QStringLiteral("a b?c"), QStringLiteral("Odd"), QStringLiteral("Hi") } });
    MessageEditorModel model(
        { [this] { return *h.store->preset(QStringLiteral("a b?c")); }, [](const Preset&) {} },
        sendLink(QStringLiteral("a b?c")), *h.runner);

    // A test goes through the same engine as a real send and differs in the dryRun flag.
    model.test();
    h.settle();
    ASSERT_EQ(h.engines.zoom->sent().size(), 1);
    EXPECT_TRUE(h.engines.zoom->sent().first().dryRun);
    model.send();
    h.settle();
    ASSERT_EQ(h.engines.zoom->sent().size(), 2);
    EXPECT_FALSE(h.engines.zoom->sent().last().dryRun);

    // The user session is shared by the whole process, so the earlier one is put back right after
    // the copy, before anything is checked.
    const auto previous = platform::currentUserSession();
    const auto session = std::make_shared<platform::RecordingUserSession>();
    platform::installUserSession(session);
    model.copyLink();
    platform::installUserSession(previous);
    EXPECT_EQ(
        session->pasteboard().string(), std::optional<QString>(QStringLiteral("larkspan://send/a%20b%3Fc")));
}

} // namespace
} // namespace larkspan

namespace larkspan {
namespace {

// An edit in the message editor whose write fails (it lands a moment after the keystroke): the
// file stays whole, the host sees the failure banner and the log says why; with room again the
// next edit's write holds both edits.
TEST(MessageEditorSaving, AnEditThatCannotBeSavedIsToldAndKept)
{
    RunnerHarness h;
    // Puts a complete file on disk first, so there is something to compare with after the failed
    // write.
    h.store->save();
    const QByteArray before = *files::read(h.store->filePath());
    MessagesTabModel tab(*h.runner);
    const QString id = QStringLiteral("hello");
    MessageEditorModel editor({ [&] { return tab.read(id); }, [&](const Preset& p) { tab.write(id, p); } },
        sendLink(id), *h.runner);

    // Whole-file writes fail with this reason until the call with nullopt below.
    files::failWholeWrites(QStringLiteral("No space left on device"));
    editor.setText(QStringLiteral("Hi everyone"));
    const bool told = larkspan::testing::spinUntil(10, [&] { return h.store->saveProblem().has_value(); });
    // Switched off before the assertion, since a failed ASSERT would leave the test with writes
    // still failing for those that follow.
    files::failWholeWrites(std::nullopt);
    ASSERT_TRUE(told);
    EXPECT_EQ(*files::read(h.store->filePath()), before);
    EXPECT_EQ(h.ui->calls,
        QStringList {
            QString::fromUtf8("red:Couldn't save your messages and vault: No space left on device. Your "
                              "changes are kept while Larkspan runs — free some space.") });
    EXPECT_TRUE(h.logLines().last().startsWith(
        QStringLiteral("settings\tFAIL\t0\tpresets.json could not be saved (No "
                       "space left on device)")));

    editor.setLabel(QStringLiteral("Hello all"));
    // The problem is cleared once a write succeeds, so the file can be read after this.
    ASSERT_TRUE(larkspan::testing::spinUntil(10, [&] { return !h.store->saveProblem().has_value(); }));
    const auto saved = settingsCodec::decode(*files::read(h.store->filePath()));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->presets[0], (Preset { id, QStringLiteral("Hello all"), QStringLiteral("Hi everyone") }));
}

} // namespace
} // namespace larkspan
