// What a person typed is stored byte for byte: every editor of a kept text hands back the text as
// it was stored, with only the person's own edit applied.

#include "producer/views/custom_skill_sheet.h"
#include "producer/views/staged_card.h"
#include "runner_fixture.h"
#include "shell/message_editor.h"
#include "ui/panel_editing.h"
#include "ui/stored_text_edit.h"
#include "vault/views/vault_editor.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace larkspan {
namespace {

struct StoredCase {
    const char* name;
    QString text;
};

// Builds 5,000 UTF-16 units of lines that mix a non-breaking space, a tab, right-to-left text and
// Windows line ends. Each line carries the offset it starts at: 0, 17, 35 and so on, as a line is
// 16 units plus the digits of its number.
QString longText()
{
    QString text;
    while (text.size() < 5000)
        text += QStringLiteral("Ligne\u00a0%1\t→ \u200fשלום\r\n").arg(text.size());
    // The lines add up to exactly 5,000 (107 after six, 1,000 after 47 more, then 200 of 20
    // units), so this cuts something only if the line above changes.
    return text.left(5000);
}

// Built once and shared by the editor tests, which copy a text before they edit it.
const QList<StoredCase>& storedCases()
{
    static const QList<StoredCase> cases {
        { "non-breaking spaces and a line separator",
            QStringLiteral("Bonjour\u00a0! Pause de 10\u00a0min\u2028fin") },
        { "a paragraph separator", QStringLiteral("one\u2029two") },
        { "a tab", QStringLiteral("name\tvalue") },
        { "Windows line ends", QStringLiteral("one\r\ntwo\r\n") },
        { "a lone carriage return", QStringLiteral("one\rtwo") },
        { "emoji", QStringLiteral("Welcome 👋🏽 👩‍👩‍👧") },
        { "a right-to-left mark", QStringLiteral("\u200fשלום, world") },
        { "5,000 characters", longText() },
    };
    return cases;
}

// Types at the end of the field, as a person would after clicking there.
void typeAtEnd(QPlainTextEdit* field, const QString& keys)
{
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, keys);
}

// A real key event, so the field's own handling of Return runs; the cursor moves first because the
// key acts where the cursor is.
void pressReturnAtEnd(QPlainTextEdit* field)
{
    field->moveCursor(QTextCursor::End);
    QTest::keyClick(field, Qt::Key_Return);
}

struct StoredTextsTest : ::testing::Test {
    testing::RunnerHarness h;
};

// The editor reads and writes one Preset through two callbacks, so each check sees what the last
// keystroke stored.
TEST_F(StoredTextsTest, MessageEditorChangesOnlyWhatWasTyped)
{
    for (const StoredCase& c : storedCases()) {
        SCOPED_TRACE(c.name);
        Preset stored { QStringLiteral("message-1"), QStringLiteral("Pause"), c.text };
        int writes = 0;
        MessageEditor editor({ [&] { return stored; },
                                 [&](const Preset& p) {
                                     stored = p;
                                     ++writes;
                                 } },
            sendLink(stored.id), *h.runner);

        // A label edit saves the whole Preset, so the text passes through a save without having
        // been edited and must come out unchanged.
        QTest::keyClicks(editor.labelField(), QStringLiteral("!"));
        EXPECT_EQ(stored.label, QStringLiteral("Pause!"));
        EXPECT_EQ(stored.text, c.text);

        typeAtEnd(editor.textField(), QStringLiteral(" ok"));
        EXPECT_EQ(stored.text, c.text + QStringLiteral(" ok"));
        pressReturnAtEnd(editor.textField());
        EXPECT_EQ(stored.text, c.text + QStringLiteral(" ok\n"));
        // Qt's text control by itself inserts U+2028 for Shift+Return. A typed break must be
        // stored as \n all the same, while a U+2028 that was already in the text stays.
        QTest::keyClick(editor.textField(), Qt::Key_Return, Qt::ShiftModifier); // the same line break
        EXPECT_EQ(stored.text, c.text + QStringLiteral(" ok\n\n"));
        editor.textField()->moveCursor(QTextCursor::Start);
        QTest::keyClick(editor.textField(), Qt::Key_Delete);
        // mid(1) drops one UTF-16 unit, which is the whole first character in each case: none
        // begins with a surrogate pair or a line end. A new case has to keep to that.
        EXPECT_EQ(stored.text, c.text.mid(1) + QStringLiteral(" ok\n\n"));
        EXPECT_EQ(stored.label, QStringLiteral("Pause!"));
        // One write per keystroke: 1 for the label, 3 for " ok", 2 for the line breaks and 1 for
        // Delete.
        EXPECT_EQ(writes, 7);
    }
}

TEST_F(StoredTextsTest, VaultEditorChangesOnlyWhatWasTyped)
{
    for (const StoredCase& c : storedCases()) {
        SCOPED_TRACE(c.name);
        Asset stored { QStringLiteral("A1"), QStringLiteral("Pause"), c.text, QStringLiteral("break"),
            QStringLiteral("note") };
        VaultEditor editor({ [&] { return stored; }, [&](const Asset& a) { stored = a; } }, *h.runner);

        // These three fields share the Asset with the body, so their saves must carry the body
        // along untouched.
        for (QLineEdit* field : { editor.titleField(), editor.tagsField(), editor.noteField() })
            QTest::keyClicks(field, QStringLiteral("!"));
        EXPECT_EQ(stored.title, QStringLiteral("Pause!"));
        EXPECT_EQ(stored.tags, QStringLiteral("break!"));
        EXPECT_EQ(stored.note, QStringLiteral("note!"));
        EXPECT_EQ(stored.body, c.text);

        typeAtEnd(editor.bodyField(), QStringLiteral(" ok"));
        pressReturnAtEnd(editor.bodyField());
        EXPECT_EQ(stored.body, c.text + QStringLiteral(" ok\n"));
        // The vault changing under the editor shows the new body, kept exactly as well.
        stored.body = QStringLiteral("x\r\n") + c.text;
        // Needed before typing: the field still shows the old body until the editor reads the
        // stored one again. The " ok\n" typed earlier is missing from the expected text, since the
        // new body replaced it.
        editor.refresh();
        typeAtEnd(editor.bodyField(), QStringLiteral("."));
        EXPECT_EQ(stored.body, QStringLiteral("x\r\n") + c.text + QStringLiteral("."));
    }
}

// The edit goes from the card's text editor to the callback only when the approve button is
// clicked.
TEST_F(StoredTextsTest, EditedDraftSendsTheDraftWithOnlyTheEdit)
{
    for (const StoredCase& c : storedCases()) {
        SCOPED_TRACE(c.name);
        PanelEditing editState;
        // The callback may also be given no text, so the assert below fails both when it was not
        // called and when it got nothing.
        std::optional<QString> handed;
        StagedMessage draft;
        draft.id = QStringLiteral("d1");
        draft.text = c.text;
        StagedCard card(
            draft, QStringLiteral("Send"), std::nullopt, true,
            [&](const std::optional<QString>& text) { handed = text; }, [] {}, nullptr, &editState);
        card.editor().beginEdit();
        typeAtEnd(card.textEditor(), QStringLiteral(" ok"));
        card.approveButton()->click();
        ASSERT_TRUE(handed.has_value());
        EXPECT_EQ(*handed, c.text + QStringLiteral(" ok"));
    }
}

TEST_F(StoredTextsTest, CustomSkillStepsKeepWhatWasPasted)
{
    std::optional<SkillConfig> made;
    CustomSkillSheet sheet([&](const SkillConfig& config) { made = config; });
    // Inserted in one piece, as a paste is, so the special characters arrive together and not as
    // keystrokes.
    sheet.stepsField()->insertPlainText(QStringLiteral("Post\u00a0the\tlink\u2028then wait"));
    pressReturnAtEnd(sheet.stepsField());
    QTest::keyClicks(sheet.nameField(), QStringLiteral("Icebreaker"));
    QTest::keyClicks(sheet.phraseField(), QStringLiteral("kick off"));
    sheet.addButton()->click();
    ASSERT_TRUE(made.has_value());
    // The final \n is the Return pressed above: the steps are not trimmed.
    EXPECT_EQ(made->customBody, QStringLiteral("Post\u00a0the\tlink\u2028then wait\n"));
}

// The function takes the stored text and what the field showed before and after an edit, and
// applies just the difference to the stored text. With "a\r\nb" stored, the field goes from a,
// break, b to a, break, bc; only the c is new, so the result is "a\r\nbc".
TEST(StoredTextAfterEdit, SplicesTheEditIntoTheStoredText)
{
    // Qt's text documents separate paragraphs with this one character, so a two-unit \r\n counts
    // as one in before and after. Deleting it must remove both units, and a newly typed one
    // becomes \n.
    const QChar br = QChar::ParagraphSeparator;
    struct Case {
        const char* name;
        QString stored, before, after, expected;
    };
    // In the last case the field did not show the stored text, so there is nothing to splice into:
    // the result is the field's new text, its break turned into \n, and "abc" is dropped.
    const QList<Case> cases {
        { "typed after a Windows line end", QStringLiteral("a\r\nb"), QStringLiteral("a%1b").arg(br),
            QStringLiteral("a%1bc").arg(br), QStringLiteral("a\r\nbc") },
        { "the Windows line end deleted", QStringLiteral("a\r\nb"), QStringLiteral("a%1b").arg(br),
            QStringLiteral("ab"), QStringLiteral("ab") },
        { "Return typed beside a Windows line end", QStringLiteral("a\r\nb"), QStringLiteral("a%1b").arg(br),
            QStringLiteral("a%1%1b").arg(br), QStringLiteral("a\r\n\nb") },
        { "a word replaced between kept spaces", QStringLiteral("x\u00a0old\u00a0y"),
            QStringLiteral("x\u00a0old\u00a0y"), QStringLiteral("x\u00a0new\u00a0y"),
            QStringLiteral("x\u00a0new\u00a0y") },
        { "everything replaced", QStringLiteral("a\r\nb"), QStringLiteral("a%1b").arg(br),
            QStringLiteral("z"), QStringLiteral("z") },
        { "a field that showed something else", QStringLiteral("abc"), QStringLiteral("zz"),
            QStringLiteral("zz%1y").arg(br), QStringLiteral("zz\ny") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(storedTextAfterEdit(c.stored, c.before, c.after), c.expected);
    }
}

} // namespace
} // namespace larkspan
