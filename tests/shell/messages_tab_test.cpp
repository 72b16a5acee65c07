/*
 * Runs the Messages tab with real widgets on top of the harness's store. An edit goes from the
 * widget through the tab's model into the store, and typed text reaches presets.json a little
 * later; a change made in the store comes back to the list and the open editor. The tests click,
 * type or move rows, then compare the store, the selection, the file and the number of hotkey
 * rebuilds asked for. The numbering of new messages and the encoding of links are tested as plain
 * functions.
 */
#include "engine/preset_store.h"
#include "engine/settings_codec.h"
#include "platform/user_session.h"
#include "platform/user_session_recording.h"
#include "runner_fixture.h"
#include "shell/message_editor.h"
#include "shell/messages_tab.h"
#include "spin_until.h"
#include "ui/edit_button.h"
#include "ui/stored_text_edit.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace larkspan {
namespace {

using testing::RunnerHarness;

struct MessagesTabTest : ::testing::Test {
    MessagesTabTest()
    {
        // The session member already has its value here, because member initialisers run before
        // the constructor's body. With it installed, a copied link goes to a recorded pasteboard
        // and not to the desktop's clipboard.
        previousSession = platform::currentUserSession();
        platform::installUserSession(session);
    }
    // The user session is process-wide, so the earlier one must come back for the tests that
    // follow.
    ~MessagesTabTest() override { platform::installUserSession(previousSession); }

    // Builds and shows a fresh tab, replacing one from an earlier call, so pointers to the old
    // tab's widgets must not be used afterwards. The function passed in stands in for the delete
    // question: it notes the title and text and gives the answer set by the test.
    MessagesTab& open()
    {
        tab = std::make_unique<MessagesTab>(
            *h.runner, [this](QWidget*, const QString& title, const QString& text) {
                asked << title << text;
                return answer;
            });
        tab->resize(640, 480);
        tab->show();
        QApplication::processEvents();
        return *tab;
    }
    // The count only serves for comparison, so tests take it before a step and look at the
    // difference.
    qsizetype rebuilds() const { return h.ui->hotkeyRequests.size(); }
    QStringList ids() const
    {
        QStringList result;
        for (const Preset& p : h.store->presets())
            result << p.id;
        return result;
    }
    // Replaces the whole text in one step. It needs an open editor, so a message has to be
    // selected first.
    void type(const QString& text) { tab->editor()->textField()->setPlainText(text); }

    RunnerHarness h;
    std::shared_ptr<platform::RecordingUserSession> session
        = std::make_shared<platform::RecordingUserSession>();
    std::shared_ptr<platform::UserSession> previousSession;
    // Declared after the harness, and so destroyed before it, because the tab uses the harness's
    // runner.
    std::unique_ptr<MessagesTab> tab;
    QStringList asked;
    bool answer = true;
};

// The message as presets.json holds it now.
std::optional<Preset> saved(const PresetStore& store, const QString& id)
{
    // Reads the disk and not the store's memory, which is how the tests tell a pending write from
    // a finished one. An unreadable file, one that does not decode and a missing id all give
    // nullopt.
    QFile file(store.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto decoded = settingsCodec::decode(file.readAll());
    if (!decoded)
        return std::nullopt;
    for (const Preset& p : decoded->presets) {
        if (p.id == id)
            return p;
    }
    return std::nullopt;
}

TEST(MessageIds, TheFirstFreeNumberIsTaken)
{
    // Other ids do not take up a number, a gap is filled before the end is extended, and without a
    // gap the next number follows the highest.
    EXPECT_EQ(nextMessageId({ { "hello", "", "" } }), "message-1");
    EXPECT_EQ(nextMessageId({ { "message-1", "", "" }, { "message-3", "", "" } }), "message-2");
    EXPECT_EQ(nextMessageId({ { "message-1", "", "" }, { "message-2", "", "" }, { "message-3", "", "" } }),
        "message-4");
}

TEST_F(MessagesTabTest, AddingAppendsABlankSelectedMessageWithoutARebuild)
{
    h.store->setPresets({ { "message-1", "One", "x" }, { "message-3", "Three", "y" } });
    open();
    const qsizetype before = rebuilds();
    tab->addButton()->click();
    tab->addButton()->click();
    // The first click fills the gap with message-2 and the second takes message-4. Both go to the
    // end of the list, so the ids are not in numeric order.
    EXPECT_EQ(ids(), (QStringList { "message-1", "message-3", "message-2", "message-4" }));
    EXPECT_EQ(h.store->presets().last(), (Preset { "message-4", "New message", "" }));
    EXPECT_EQ(tab->model().selection(), std::optional<QString>("message-4"));
    EXPECT_EQ(tab->list()->currentRow(), 3);
    EXPECT_EQ(rebuilds(), before);
    // A blank message's editor comes up with the label field ready for typing.
    ASSERT_NE(tab->editor(), nullptr);
    // Asks the window which child has the focus, which works even when the window is not the
    // active one, as hasFocus() would require.
    EXPECT_EQ(tab->editor()->labelField()->window()->focusWidget(), tab->editor()->labelField());
    // A second store reads the same location, so finding four messages shows that both additions
    // are on disk without any wait.
    const PresetStore reread(h.clock, PresetStore::Locations::standard());
    EXPECT_EQ(reread.presets().size(), 4);
}

TEST_F(MessagesTabTest, EditsRebuildOnlyWhenBlanknessChanges)
{
    open();
    tab->model().add();
    // Taken after the new blank message is added, so only the edits below are counted.
    const qsizetype start = rebuilds();
    MessageEditor* editor = tab->editor();
    ASSERT_NE(editor, nullptr);

    editor->labelField()->setText("Welcome");
    // QLineEdit emits textEdited for a user's typing but not for setText(), so the test emits it
    // by hand.
    Q_EMIT editor->labelField()->textEdited("Welcome");
    EXPECT_EQ(rebuilds(), start) << "a label edit";
    type("   \n");
    EXPECT_EQ(rebuilds(), start) << "white space keeps it blank";
    type("   \nH");
    EXPECT_EQ(rebuilds(), start + 1) << "the first visible character";
    type("   \nHi there");
    EXPECT_EQ(rebuilds(), start + 1) << "more text";
    type("  ");
    EXPECT_EQ(rebuilds(), start + 2) << "back to blank";
    EXPECT_EQ(h.store->preset("message-1")->label, "Welcome");
    EXPECT_EQ(h.store->preset("message-1")->text, "  ");
}

TEST_F(MessagesTabTest, DeletingAsksFirstThenRebuildsOnceAndMovingRebuildsOnce)
{
    h.store->setPresets({ { "a", "", "x" }, { "b", "Bee", "y" }, { "c", "Sea", "z" } });
    open();
    // Nothing is selected when the tab opens, so there is nothing to delete.
    EXPECT_FALSE(tab->deleteButton()->isEnabled());
    tab->model().select("a");
    EXPECT_TRUE(tab->deleteButton()->isEnabled());

    answer = false;
    tab->deleteButton()->click();
    // The title quotes the label, which is empty for this message, and so are the quotation marks.
    // The answer is no, so the list and the selection stay as they were.
    EXPECT_EQ(asked,
        (QStringList { "Delete “”?", "Any Stream Deck key or shortcut pointing to it will stop working." }));
    EXPECT_EQ(ids(), (QStringList { "a", "b", "c" }));
    EXPECT_EQ(tab->model().selection(), std::optional<QString>("a"));

    const qsizetype before = rebuilds();
    answer = true;
    tab->deleteButton()->click();
    EXPECT_EQ(ids(), (QStringList { "b", "c" }));
    // A deletion clears the selection and does not pass it to a neighbour. Messages remain, so the
    // pane asks for a selection; with none left it becomes the empty pane at the end of this test.
    EXPECT_EQ(tab->model().selection(), std::nullopt);
    EXPECT_EQ(tab->model().pane(), MessagesTabModel::Pane::selectPrompt);
    EXPECT_EQ(rebuilds(), before + 1);

    tab->model().select("c");
    tab->model().move(1, 0);
    EXPECT_EQ(ids(), (QStringList { "c", "b" }));
    // The selection belongs to the message's id and not to its row: "c" went from row 1 to row 0
    // and stays selected.
    EXPECT_EQ(tab->model().selection(), std::optional<QString>("c"));
    EXPECT_EQ(tab->list()->currentRow(), 0);
    EXPECT_EQ(rebuilds(), before + 2);

    // "c" is still selected from the move. "b" has to be selected before the second deletion,
    // because the first one clears the selection.
    tab->model().deleteSelected();
    tab->model().select("b");
    tab->model().deleteSelected();
    EXPECT_EQ(tab->model().pane(), MessagesTabModel::Pane::empty);
}

TEST_F(MessagesTabTest, ADraggedRowMovesItsMessageOnceTheDropIsDone)
{
    open();
    tab->model().select("hello");
    const qsizetype before = rebuilds();
    // What the list reports for a drag of the first row below the last: the row before which it lands.
    ASSERT_TRUE(tab->list()->model()->moveRows(QModelIndex(), 0, 1, QModelIndex(), 3));
    // Lets the event loop run before looking, so a move that waits for the end of the drop has
    // been carried out.
    QApplication::processEvents();
    EXPECT_EQ(ids(), (QStringList { "blank", "break", "hello" }));
    EXPECT_EQ(tab->model().selection(), std::optional<QString>("hello"));
    EXPECT_EQ(rebuilds(), before + 1);
    // The target is counted in the order before the move: row 2 goes before row 1, which turns
    // blank, break, hello into blank, hello, break.
    ASSERT_TRUE(tab->list()->model()->moveRows(QModelIndex(), 2, 1, QModelIndex(), 1));
    QApplication::processEvents();
    EXPECT_EQ(ids(), (QStringList { "blank", "hello", "break" }));
    EXPECT_EQ(tab->list()->item(1)->text(), "Hello");
}

TEST_F(MessagesTabTest, ALateWriteForARemovedMessageIsDropped)
{
    open();
    tab->model().select("break");
    MessagesTabModel& model = tab->model();
    const Preset edited = model.read("break");
    // Keeps only the first message, so "break" is gone from the store while the test still has the
    // model at hand.
    h.store->setPresets({ h.store->presets().first() });
    const qsizetype before = rebuilds();
    // The write must not bring the message back, nor ask for a rebuild, although its text is now
    // blank.
    model.write("break", { "break", "Break", "" });
    EXPECT_FALSE(h.store->preset("break"));
    EXPECT_EQ(rebuilds(), before);
    // Reading a removed message gives its id with empty fields, so a caller still gets a Preset to
    // work with.
    EXPECT_EQ(model.read("break"), (Preset { "break", "", "" }));
    EXPECT_EQ(edited.label, "Break");
    EXPECT_EQ(tab->editor(), nullptr);
}

// Typing is not a whole-store write per key: the menu and the panel have every key at once, the
// file follows a moment later, also once the window is gone, and at once when the application
// quits (the store's flush).
TEST_F(MessagesTabTest, TypedTextReachesTheFileSoonAfterAndIsNeverLost)
{
    h.store->setPresets({ { "hello", "Hello", "Hi" } });
    // Puts "Hi" in the file, which the check right after typing needs to find there.
    h.store->save();
    open();
    tab->model().select("hello");
    StoredTextEdit* field = tab->editor()->textField();
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, QStringLiteral(" everyone, welcome"));
    EXPECT_EQ(h.store->preset("hello")->text, QStringLiteral("Hi everyone, welcome"));
    EXPECT_EQ(saved(*h.store, "hello")->text, QStringLiteral("Hi")); // no write inside the key handler
    EXPECT_TRUE(testing::spinUntil(
        5, [&] { return saved(*h.store, "hello")->text == QStringLiteral("Hi everyone, welcome"); }));

    QTest::keyClicks(field, QStringLiteral(" back"));
    // The tab goes while the write is still pending. The text is already in the store, which
    // outlives the tab and finishes the write.
    tab.reset();
    EXPECT_TRUE(testing::spinUntil(
        5, [&] { return saved(*h.store, "hello")->text == QStringLiteral("Hi everyone, welcome back"); }));

    open();
    tab->model().select("hello");
    // A line edit has its cursor at the end after its text is set, so the key is appended; the
    // text field below needs its cursor moved first.
    QTest::keyClicks(tab->editor()->labelField(), QStringLiteral("!"));
    tab->editor()->textField()->moveCursor(QTextCursor::End);
    QTest::keyClicks(tab->editor()->textField(), QStringLiteral("!"));
    // Writes what is pending at once, so the file is checked without waiting.
    h.store->flush();
    EXPECT_EQ(saved(*h.store, "hello"), (Preset { "hello", "Hello!", "Hi everyone, welcome back!" }));
}

TEST_F(MessagesTabTest, TheEditorCountsEnablesAndLinks)
{
    h.store->setPresets({ { "message-2", "Two", "  \n" }, { "a b?c", "Odd", "Hi 👋🏽" } });
    open();
    tab->model().select("message-2");
    MessageEditor* editor = tab->editor();
    ASSERT_NE(editor, nullptr);
    // Two spaces and a line end are three characters, though the message counts as blank and
    // cannot be tested or sent.
    EXPECT_EQ(editor->countText(), "3 characters");
    EXPECT_TRUE(editor->blankNoteShown());
    EXPECT_FALSE(editor->testButton()->isEnabled());
    EXPECT_FALSE(editor->sendButton()->isEnabled());
    EXPECT_EQ(editor->link(), "larkspan://send/message-2");
    editor->copyButton()->click();
    EXPECT_EQ(session->pasteboard().string(), std::optional<QString>("larkspan://send/message-2"));

    type("x");
    EXPECT_FALSE(editor->blankNoteShown());
    EXPECT_TRUE(editor->testButton()->isEnabled());
    EXPECT_TRUE(editor->sendButton()->isEnabled());

    tab->model().select("a b?c");
    // Fetched again, because the selection decides which editor the tab holds.
    editor = tab->editor();
    EXPECT_EQ(editor->countText(), "4 characters"); // the waving hand with its skin tone is one
    EXPECT_EQ(editor->link(), "larkspan://send/a%20b%3Fc");
    // A message that has text does not take the keyboard to its label.
    EXPECT_NE(editor->labelField()->window()->focusWidget(), editor->labelField());

    editor->testButton()->click();
    h.settle();
    ASSERT_EQ(h.engines.zoom->sent().size(), 1);
    EXPECT_TRUE(h.engines.zoom->sent().first().dryRun);
    editor->sendButton()->click();
    h.settle();
    ASSERT_EQ(h.engines.zoom->sent().size(), 2);
    EXPECT_FALSE(h.engines.zoom->sent().last().dryRun);
}

TEST(SendLinks, EncodedAsThePlugInEncodes)
{
    // Encoding works on UTF-8 bytes, so é becomes %C3%A9. A percent sign in the id is escaped too,
    // which keeps "50%#1" from being read as an escape, and a slash becomes %2F, so the id stays a
    // single part of the path. The marks in the fourth id stay as they are, as with JavaScript's
    // encodeURIComponent.
    EXPECT_EQ(sendLink("message-2"), "larkspan://send/message-2");
    EXPECT_EQ(sendLink("a b?c"), "larkspan://send/a%20b%3Fc");
    EXPECT_EQ(sendLink("50%#1"), "larkspan://send/50%25%231");
    EXPECT_EQ(sendLink("it's_(ok)!~*.x"), "larkspan://send/it's_(ok)!~*.x");
    EXPECT_EQ(sendLink("café/1"), "larkspan://send/caf%C3%A9%2F1");
}

// Another program's version of presets.json taken in while the editor is open: the list and the
// open editor show the message as it now stands.
TEST_F(MessagesTabTest, AnOpenEditorFollowsTheStoredMessage)
{
    open();
    tab->model().select(QStringLiteral("hello"));
    MessageEditor* editor = tab->editor();
    ASSERT_NE(editor, nullptr);
    QList<Preset> outside = h.store->presets();
    outside[0] = { "hello", "Hello, all", "Welcome from the sync tool" };
    h.store->setPresets(outside);
    // The same editor is kept and refilled; a new one would lose the cursor and the keyboard
    // focus.
    EXPECT_EQ(tab->editor(), editor);
    EXPECT_EQ(editor->labelField()->text(), "Hello, all");
    EXPECT_EQ(editor->textField()->storedText(), "Welcome from the sync tool");
    EXPECT_EQ(tab->list()->item(0)->text(), "Hello, all");
    EXPECT_EQ(editor->countText(), "26 characters");
}

} // namespace
} // namespace larkspan
