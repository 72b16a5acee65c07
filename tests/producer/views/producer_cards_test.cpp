/*
 * Checks the cards and rows that show the host what the producer is doing: pending asks, staged
 * drafts, blockers and the refine menu. Texts and states are checked through plain functions and
 * StagedCardEditor, and the widget tests then click the real buttons and read the labels back.
 * Drafts under edit share one PanelEditing object, which tells the panel that an edit is open and
 * passes Escape on to the cards. It must outlive the cards, since a card destroyed during an edit
 * still clears the flag.
 */
#include "producer/views/blocker_card.h"
#include "producer/views/pending_row.h"
#include "producer/views/producer_card_models.h"
#include "producer/views/refine_menu.h"
#include "producer/views/staged_card.h"
#include "ui/panel_editing.h"
#include "ui/stored_text_edit.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryDir>

namespace larkspan {
namespace {

// A fixed moment in UTC, so the elapsed times below depend on neither the clock nor the time zone
// of the machine.
const QDateTime t0(QDate(2025, 3, 4), QTime(9, 0), Qt::UTC);

StagedMessage draft(const QString& text, std::optional<double> took = std::nullopt, const QString& skill = {})
{
    // The id comes from the first eight characters of the text, so "newest" gives m-newest; two
    // drafts that begin alike would share an id. The kind keeps its default, which the blocker
    // test overrides.
    StagedMessage m;
    m.id = QStringLiteral("m-") + text.left(8);
    m.text = text;
    m.at = t0;
    m.took = took;
    m.skill = skill;
    return m;
}

QStringList labelsOf(const QWidget* w)
{
    QStringList texts;
    for (const QLabel* l : w->findChildren<QLabel*>()) {
        if (!l->text().isEmpty())
            texts << l->text();
    }
    return texts;
}

TEST(ProducerCards, PendingRowTexts)
{
    struct Case {
        double secondsAgo;
        QString line;
    };
    // Elapsed time is cut to whole seconds, not rounded: 12.9 becomes 12s and 0.4 becomes 0s. An
    // ask dated 30 seconds in the future, as after a clock change, stays at 0s instead of going
    // negative.
    const Case cases[] = { { 0.4, "Working on: find the slides · 0s" },
        { 12.9, "Working on: find the slides · 12s" }, { -30, "Working on: find the slides · 0s" } };
    for (const Case& c : cases) {
        const PendingInstruction p { "p1", "find the slides", t0, std::nullopt, false };
        const PendingRowState m = pendingRowState(p, t0.addMSecs(qint64(c.secondsAgo * 1000)));
        EXPECT_FALSE(m.failed);
        EXPECT_EQ(m.line, c.line);
    }
    // A failed ask drops both the prefix and the counter: 500 seconds have passed, yet the line is
    // the bare instruction and the reason stands apart.
    const PendingRowState failed = pendingRowState(
        { "p2", "find the slides", t0, QStringLiteral("No answer from your agent after 3 minutes"), false },
        t0.addSecs(500));
    EXPECT_TRUE(failed.failed);
    EXPECT_EQ(failed.line, QStringLiteral("find the slides"));
    EXPECT_EQ(failed.reason, QStringLiteral("No answer from your agent after 3 minutes"));
}

TEST(ProducerCards, PendingRowDismissesOnlyAFailedAsk)
{
    QStringList dismissed;
    auto onDismiss = [&](const QString& id) { dismissed << id; };
    // The last argument is the row's clock. Pinned three seconds after t0, it makes the text
    // exactly 3s however slowly the test runs.
    PendingRow working(
        { "p1", "find the slides", t0, std::nullopt, false }, onDismiss, [] { return t0.addSecs(3); });
    EXPECT_TRUE(working.findChildren<QAbstractButton*>().isEmpty());
    EXPECT_EQ(working.lineText(), QStringLiteral("Working on: find the slides · 3s"));

    PendingRow failed(
        { "p2", "find the slides", t0, QStringLiteral("Agent exited with status 1"), false }, onDismiss);
    const QList<QAbstractButton*> buttons = failed.findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->toolTip(), QStringLiteral("Dismiss"));
    EXPECT_EQ(buttons[0]->accessibleName(), QStringLiteral("Dismiss failed instruction"));
    buttons[0]->click();
    EXPECT_EQ(dismissed, QStringList { QStringLiteral("p2") });
    EXPECT_TRUE(labelsOf(&failed).contains(QStringLiteral("Agent exited with status 1")));
}

TEST(ProducerCards, DraftTimingText)
{
    EXPECT_EQ(stagedTimingText(std::nullopt), QString());
    // Below one second there is no number; from there the value is rounded to the nearest second,
    // with halves going up, so 14.4 gives 14s and 14.5 gives 15s.
    EXPECT_EQ(stagedTimingText(0.6), QStringLiteral("<1s"));
    EXPECT_EQ(stagedTimingText(1.0), QStringLiteral("staged in 1s"));
    EXPECT_EQ(stagedTimingText(14.4), QStringLiteral("staged in 14s"));
    EXPECT_EQ(stagedTimingText(14.5), QStringLiteral("staged in 15s"));
}

TEST(ProducerCards, EditModeTitlesAndTheSharedFlag)
{
    PanelEditing edit;
    const StagedMessage m = draft(QStringLiteral("See you at 3"));
    {
        StagedCardEditor card(m, edit);
        EXPECT_EQ(card.model(QStringLiteral("Send")).approveTitle, QStringLiteral("Send"));
        EXPECT_EQ(card.approve(), std::nullopt) << "not in edit mode: no text handed over";

        card.beginEdit();
        EXPECT_TRUE(edit.editing());
        EXPECT_EQ(card.editedText(), m.text);
        EXPECT_EQ(card.model(QStringLiteral("Send")).approveTitle, QStringLiteral("Send")) << "unchanged";
        EXPECT_EQ(card.approve(), std::optional<QString>(m.text)) << "the buffer goes even when unchanged";
        EXPECT_FALSE(edit.editing());

        card.beginEdit();
        // The comparison is exact, so one trailing space already counts as an edit and changes the
        // title. Blankness is judged separately: text of only spaces, tabs and line breaks turns
        // approval off.
        card.setEditedText(m.text + QStringLiteral(" "));
        EXPECT_EQ(card.model(QStringLiteral("Send")).approveTitle, QStringLiteral("Send edited"));
        card.setEditedText(QStringLiteral(" \n\t "));
        EXPECT_FALSE(card.model(QStringLiteral("Send")).approveEnabled);

        // Escape from the panel ends the edit and drops it; the next edit starts afresh.
        edit.requestEnd();
        EXPECT_FALSE(card.editing());
        EXPECT_FALSE(edit.editing());
        card.beginEdit();
        EXPECT_EQ(card.editedText(), m.text);
        card.dismiss();
        EXPECT_FALSE(edit.editing());
        card.beginEdit();
    }
    EXPECT_FALSE(edit.editing()) << "a card that goes away while editing gives the flag back";
}

TEST(ProducerCards, TwoCardsInEditModeShareOneFlag)
{
    PanelEditing edit;
    StagedCardEditor a(draft(QStringLiteral("first")), edit);
    StagedCardEditor b(draft(QStringLiteral("second")), edit);
    a.beginEdit();
    b.beginEdit();
    // Approving the first card clears the flag although the second is still being edited. The end
    // request that follows still reaches the second card, so it doesn't depend on the flag being
    // set.
    a.approve();
    EXPECT_FALSE(edit.editing()) << "one flag, not a count: the next Escape hides the panel";
    EXPECT_TRUE(b.editing());
    edit.requestEnd();
    EXPECT_FALSE(b.editing());
}

// A draft whose reply leaves while it is edited keeps the host's words: the edit ends and gives
// the panel's flag back, nothing can be approved, Escape leaves the words, Dismiss takes them.
TEST(ProducerCards, AKeptEditHoldsTheWordsUntilDismissed)
{
    PanelEditing edit;
    StagedCardEditor card(draft(QStringLiteral("See you at 3")), edit);
    card.keep();
    EXPECT_FALSE(card.kept()) << "nothing to keep outside an edit";

    card.beginEdit();
    card.setEditedText(QStringLiteral("See you at 4"));
    // keep() holds on to the text of the open edit and closes the edit, so editing() is false
    // while editedText() still returns the changed words.
    card.keep();
    EXPECT_TRUE(card.kept());
    EXPECT_FALSE(card.editing());
    EXPECT_FALSE(edit.editing());
    EXPECT_EQ(card.editedText(), QStringLiteral("See you at 4"));
    const StagedCardState s = card.model(QStringLiteral("Send"));
    EXPECT_TRUE(s.kept);
    EXPECT_FALSE(s.approveEnabled);
    EXPECT_EQ(s.keptNote, keptEditNote());
    EXPECT_EQ(card.approve(), std::nullopt);

    edit.requestEnd();
    // Neither call has an effect on a kept card: no new edit starts, so the kept words aren't
    // replaced by the stored text, as they would be in a fresh edit.
    card.beginEdit();
    EXPECT_TRUE(card.kept());
    EXPECT_EQ(card.editedText(), QStringLiteral("See you at 4")) << "Escape and a tap leave the words";
    card.dismiss();
    EXPECT_FALSE(card.kept());
    EXPECT_FALSE(card.model(QStringLiteral("Send")).kept);
}

TEST(ProducerCards, StagedCardButtonsAndShortcuts)
{
    PanelEditing edit;
    // The callbacks capture these by reference, so they must be declared before the cards and
    // outlive them. Each entry keeps the optional, which tells a plain approval from one that
    // carries edited text.
    std::vector<std::optional<QString>> approved;
    int dismissed = 0;
    auto makeCard = [&](const QString& text, bool newest) {
        return std::make_unique<StagedCard>(
            draft(text, 14.5), QStringLiteral("Send to chat"), std::nullopt, newest,
            [&](const std::optional<QString>& t) { approved.push_back(t); }, [&] { ++dismissed; }, nullptr,
            &edit);
    };
    auto older = makeCard(QStringLiteral("older"), false);
    auto newest = makeCard(QStringLiteral("newest"), true);
    auto enabledShortcuts = [](QWidget* card) {
        QStringList keys;
        for (QShortcut* s : card->findChildren<QShortcut*>()) {
            if (s->isEnabled())
                keys << s->key().toString();
        }
        keys.sort();
        return keys;
    };
    // Only the newest card listens to the keys. With two cards enabled in one window, Qt would
    // treat the key as ambiguous and run neither action.
    EXPECT_TRUE(enabledShortcuts(older.get()).isEmpty());
    EXPECT_EQ(enabledShortcuts(newest.get()), (QStringList { "Ctrl+Backspace", "Enter", "Return" }));
    EXPECT_TRUE(labelsOf(newest.get()).contains(QStringLiteral("staged in 15s")));
    EXPECT_EQ(newest->approveButton()->text(), QStringLiteral("Send to chat"));

    newest->editor().beginEdit();
    newest->textEditor()->setPlainText(QStringLiteral("   "));
    EXPECT_FALSE(newest->approveButton()->isEnabled());
    // The editor has the keyboard: there Return types a line and Ctrl+Backspace deletes a word.
    EXPECT_TRUE(enabledShortcuts(newest.get()).isEmpty());
    // Focus is weighed first and text second: once the editor lets go of the keyboard the
    // dismissal key returns, while the approval keys wait until the draft is more than blanks.
    newest->textEditor()->clearFocus();
    newest->textEditor()->setPlainText(QStringLiteral("    "));
    EXPECT_EQ(enabledShortcuts(newest.get()), QStringList { "Ctrl+Backspace" }) << "no Return while empty";
    newest->textEditor()->setPlainText(QStringLiteral("newest, edited"));
    EXPECT_EQ(newest->approveButton()->text(), QStringLiteral("Send edited"));
    newest->approveButton()->click();
    ASSERT_EQ(approved.size(), 1u);
    EXPECT_EQ(approved[0], std::optional<QString>(QStringLiteral("newest, edited")));
    EXPECT_FALSE(edit.editing());

    older->dismissButton()->click();
    EXPECT_EQ(dismissed, 1);
}

// However long a draft, the card lays out its first lines only; the editor and the approval
// carry the whole text.
TEST(ProducerCards, LongDraftShowsItsFirstLinesAndSendsAllOfIt)
{
    // The limits used below are five lines and 600 characters, whichever is reached first, with an
    // ellipsis only when something was cut. Five lines exactly stay whole. In the last case a cut
    // at 600 would fall between the two halves of the first emoji, so it moves back to 599.
    struct Case {
        QString text;
        QString shown;
    } cases[] = {
        { QStringLiteral("Short and whole."), QStringLiteral("Short and whole.") },
        { QStringLiteral("1\n2\n3\n4\n5\n6\n7"), QStringLiteral("1\n2\n3\n4\n5…") },
        { QStringLiteral("1\n2\n3\n4\n5"), QStringLiteral("1\n2\n3\n4\n5") },
        { QString(700, QLatin1Char('a')), QString(600, QLatin1Char('a')) + QStringLiteral("…") },
        // A cut never splits a character made of two halves.
        { QString(599, QLatin1Char('a')) + QStringLiteral("😀😀"),
            QString(599, QLatin1Char('a')) + QStringLiteral("…") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(previewText(c.text, 5, 600), c.shown) << c.text.left(40).toStdString();

    PanelEditing edit;
    std::optional<QString> approved;
    const QString huge = QStringLiteral("A long answer. ").repeated(60000); // 900 KB
    StagedCard card(
        draft(huge), QStringLiteral("Send"), std::nullopt, true,
        [&](const std::optional<QString>& t) { approved = t; }, [] {}, nullptr, &edit);
    int longest = 0;
    for (const QLabel* l : card.findChildren<QLabel*>())
        longest = std::max(longest, int(l->text().size()));
    // The limit of 600 characters plus one for the ellipsis.
    EXPECT_LE(longest, 601);
    card.editor().beginEdit();
    EXPECT_EQ(card.textEditor()->toPlainText(), huge) << "editing opens the whole draft";
    card.approveButton()->click();
    EXPECT_EQ(approved, std::optional<QString>(huge));
}

TEST(ProducerCards, BlockerCardNeedsLineAndActions)
{
    EXPECT_EQ(blockerNeedsText(QString()), QString());
    EXPECT_EQ(blockerNeedsText(QStringLiteral("a Zoom sign-in")), QStringLiteral("Needs: a Zoom sign-in"));

    int fixes = 0, dismissals = 0;
    StagedMessage m = draft(QStringLiteral("I can't open the poll"));
    m.kind = StagedKind::blocker;
    BlockerCard card(
        m, [&] { ++dismissals; }, [&] { ++fixes; });
    // With no need stored in the message, the card leaves the whole line out instead of showing
    // the prefix with nothing after it.
    EXPECT_FALSE(labelsOf(&card).join('|').contains(QStringLiteral("Needs:")));
    // Buttons are found by their text, so a changed label leaves a count at zero and fails the
    // checks below.
    for (QPushButton* b : card.findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Fix setup…"))
            b->click();
        else if (b->text() == QStringLiteral("Dismiss"))
            b->click();
    }
    EXPECT_EQ(fixes, 1);
    EXPECT_EQ(dismissals, 1);
}

// Gives each test a fresh temporary folder with a skills directory in it; QTemporaryDir deletes
// the folder with the fixture. The file names exercise the filter: a notes file, a text file and
// an upper-case extension beside the three real skills.
class RefineMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(folder.path()).mkpath(QStringLiteral("skills"));
        for (const char* name :
            { "find-article.md", "a.md", "a.teach.md", "notes.txt", "README.MD", "draft-answer.md" }) {
            QFile f(QDir(folder.path()).filePath(QStringLiteral("skills/") + QLatin1String(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    QString path(const QString& rel) const { return QDir(folder.path()).filePath(rel); }
    static QStringList titles(const QList<RefineItem>& items)
    {
        QStringList t;
        for (const RefineItem& i : items)
            t << (i.kind == RefineItem::Kind::divider ? QStringLiteral("—") : i.title);
        return t;
    }
    QTemporaryDir folder;
};

TEST_F(RefineMenuTest, ItemsForTheSkillFilesOfTheFolder)
{
    // Sorted by name whatever order the files were created in. a.teach.md is a notes file and
    // stays out, as do notes.txt and README.MD, whose extension is not lower case.
    EXPECT_EQ(
        refineSkillFiles(folder.path()), (QStringList { "a.md", "draft-answer.md", "find-article.md" }));
    const QList<RefineItem> items
        = refineItems(draft(QStringLiteral("x"), std::nullopt, QStringLiteral("a")), folder.path());
    EXPECT_EQ(titles(items),
        (QStringList { "Teach a (its notes file)", "—", "Edit a.md", "Edit draft-answer.md",
            "Edit find-article.md", "Edit the briefing (CLAUDE.md)",
            "Edit today's links (current-workshop.md)", "—", "Open the whole folder" }));
    // Dividers take up an index too: 1 and 7 are dividers here, so the folder item is number 8.
    // The Teach item points at the notes file and not at a.md.
    EXPECT_EQ(items[0].path, path(QStringLiteral("skills/a.teach.md")));
    EXPECT_EQ(items[2].path, path(QStringLiteral("skills/a.md")));
    EXPECT_EQ(items[5].path, path(QStringLiteral("CLAUDE.md")));
    EXPECT_EQ(items[6].path, path(QStringLiteral("current-workshop.md")));
    EXPECT_EQ(items[8].kind, RefineItem::Kind::revealFolder);
    EXPECT_EQ(items[8].path, folder.path());

    // A skill that is no plain file name gets no Teach item; nor does a draft without one.
    for (const QString& skill :
        { QString(), QStringLiteral("../secrets"), QStringLiteral("."), QStringLiteral("..") })
        EXPECT_EQ(titles(refineItems(draft(QStringLiteral("x"), std::nullopt, skill), folder.path())).first(),
            QStringLiteral("Edit a.md"))
            << skill.toStdString();

    // Before the folder exists: the briefing, the links and the folder.
    EXPECT_EQ(titles(refineItems(draft(QStringLiteral("x")), path(QStringLiteral("missing")))),
        (QStringList { "Edit the briefing (CLAUDE.md)", "Edit today's links (current-workshop.md)", "—",
            "Open the whole folder" }));
}

TEST_F(RefineMenuTest, MenuOpensFilesAndRevealsTheFolder)
{
    QStringList edits, reveals;
    const StagedMessage m = draft(QStringLiteral("x"), std::nullopt, QStringLiteral("a"));
    // The edit callback receives the file and the draft the menu belongs to; joining both in one
    // string lets a single comparison check the pair.
    RefineMenu compact(
        m, true, [&](const QString& p, const StagedMessage& msg) { edits << p + "|" + msg.id; },
        [&](const QString& f) { reveals << f; }, folder.path());
    EXPECT_EQ(compact.width(), 34);
    EXPECT_EQ(compact.toolTip(), QStringLiteral("Not quite? Teach your producer"));
    RefineMenu wide(m, false, {}, {}, folder.path());
    EXPECT_EQ(wide.text(), QStringLiteral("Not quite"));

    QMenu* menu = compact.rebuiltMenu();
    for (QAction* a : menu->actions()) {
        if (a->text() == QStringLiteral("Edit the briefing (CLAUDE.md)")
            || a->text() == QStringLiteral("Open the whole folder"))
            a->trigger();
    }
    EXPECT_EQ(edits, QStringList { path(QStringLiteral("CLAUDE.md")) + "|" + m.id });
    EXPECT_EQ(reveals, QStringList { folder.path() });
}

} // namespace
} // namespace larkspan
