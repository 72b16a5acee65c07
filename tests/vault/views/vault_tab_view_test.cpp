/*
 * Drives a real VaultTab widget over a VaultHarness: tests click, type and select rows, then check
 * the widgets, h.vault() and the commit count in h.commits. The fixture builds the harness and a
 * recording user session anew for each test, and makeTab() hands the tab the harness's manual
 * clock and a file picker that picks nothing. Little happens by itself: h.pumpMain() runs what
 * hiding the tab leaves for later, h.clock.advance() moves timed work on, and processEvents() or
 * spinUntil() lets queued events and filter searches land. Checks made before the matching step
 * see the old state.
 */
#include "manual_scheduler.h"
#include "platform/files.h"
#include "platform/user_session_recording.h"
#include "scoped_appearance.h"
#include "screenshot.h"
#include "shell/settings_view.h"
#include "spin_until.h"
#include "ui/clickable_disclosure.h"
#include "ui/edit_button.h"
#include "ui/settings_nav.h"
#include "ui/stored_text_edit.h"
#include "vault/views/file_picker.h"
#include "vault/views/vault_editor.h"
#include "vault/views/vault_import_sheet.h"
#include "vault/views/vault_list_row.h"
#include "vault/views/vault_overview.h"
#include "vault/views/vault_selection_pane.h"
#include "vault/views/vault_tab.h"
#include "vault_views_fixture.h"
#include "widget_events.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>

namespace larkspan {
namespace {

using testing::VaultHarness;

// Tests rely on this order by row number: intro is row 1 and refund row 2. No item is blank, so
// selecting rows commits nothing and h.commits stays at 0 until a test changes the vault.
QList<Asset> sampleVault()
{
    return {
        item("p", "Pricing", "https://www.example.com/pricing", "plans, cost", "The three plans"),
        item("intro", "Intro", ""),
        item("refund", "Refund policy",
            "We refund within 30 days, no questions asked.\nJust reply to the receipt."),
        item("docs", "Docs —", "https://docs.example.com/start", "manual"),
        item("faq", "Where do I start?", "https://example.com/start-here"),
    };
}

// Finds the button by its exact visible text. It returns straight after the click, so the loop
// doesn't go on over the buttons of a box that the click may have closed. A missing title is a
// non-fatal failure: the test carries on with the box still open.
void clickButton(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << title.toStdString();
}

// The disclosure's chevron turns on Qt's animation clock; the screenshot waits for it to end.
void settleChevron(ClickableDisclosure* disclosure)
{
    QElapsedTimer waited;
    waited.start();
    // 90 degrees is the expanded end position. The two-second limit keeps a chevron that never
    // gets there from hanging the test; the wait then ends without a failure and the screenshot is
    // taken as things stand.
    while (disclosure->chevronAngle() != 90.0 && waited.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Answers as a cancelled dialog would, so no test waits on a real file dialog.
class NoFile : public FilePicker {
public:
    std::optional<QString> chooseFile(QWidget*) override { return std::nullopt; }
};

struct VaultTabViewTest : ::testing::Test {
    // The members are built before this body runs, so the harness is created first and the
    // recording session installed after it, but before any tab exists.
    explicit VaultTabViewTest(const QList<Asset>& vault = sampleVault())
        : h(vault)
    {
        platform::installUserSession(session);
    }
    // Puts a desktop session back, so that the recording one doesn't stay installed for later
    // tests. This runs before the members are destroyed, while the harness is still whole.
    ~VaultTabViewTest() override { platform::installUserSession(platform::makeDesktopUserSession()); }

    // The tab works on the runner inside h, so it must go before the fixture does; tests keep it
    // in a local variable, which sees to that.
    std::unique_ptr<VaultTab> makeTab()
    {
        auto tab = std::make_unique<VaultTab>(
            *h.runner, VaultTab::Options { testing::manualScheduler(h.clock), std::make_shared<NoFile>() });
        // A fixed size keeps the splitter widths and the screenshots from depending on the
        // widget's size hint.
        tab->resize(640, 480);
        return tab;
    }
    // Selects through the list's selection model, as a user's selection would arrive. The rows are
    // gathered first and applied with one ClearAndSelect, so the tab sees a single change and not
    // one for each row: { "p", "intro", "refund" } becomes rows 0, 1 and 2 at once. Ids that the
    // list doesn't show, because of a filter for instance, are passed over, and an empty list
    // clears the selection.
    void select(VaultTab& tab, const QStringList& ids)
    {
        QItemSelection selection;
        QAbstractItemModel* rows = tab.list()->model();
        for (int i = 0; i < rows->rowCount(); ++i) {
            if (ids.contains(rows->index(i, 0).data(Qt::UserRole).toString()))
                selection.select(rows->index(i, 0), rows->index(i, 0));
        }
        tab.list()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    bool rowSelected(VaultTab& tab, int index)
    {
        return tab.list()->selectionModel()->isRowSelected(index, QModelIndex());
    }

    // Declared before h, so it is built first and outlives the harness.
    std::shared_ptr<platform::RecordingUserSession> session
        = std::make_shared<platform::RecordingUserSession>();
    VaultHarness h;
};

TEST_F(VaultTabViewTest, LayoutListAndButtons)
{
    auto tab = makeTab();
    tab->show();
    EXPECT_EQ(tab->filterField()->placeholderText(), QStringLiteral("Filter"));
    EXPECT_EQ(tab->rowIds(), idsOf(sampleVault()));
    EXPECT_EQ(tab->rowAt(0), (VaultRow { "p", "link", "Pricing", "example.com" }));
    EXPECT_GE(tab->splitter()->widget(0)->width(), VaultTab::listMinWidth);
    EXPECT_LE(tab->splitter()->widget(0)->width(), VaultTab::listMaxWidth);
    EXPECT_GE(tab->splitter()->widget(1)->width(), VaultTab::detailMinWidth);
    EXPECT_EQ(tab->addButton()->toolTip(), QStringLiteral("Add an item"));
    EXPECT_EQ(tab->removeButton()->toolTip(), QStringLiteral("Delete the selected items"));

    // Nothing selected: the overview, and "minus" is off.
    EXPECT_NE(tab->overview(), nullptr);
    EXPECT_FALSE(tab->removeButton()->isEnabled());
    // The overview exists only while it is the pane on show; once an item is selected below,
    // tab->overview() is null and must not be used.
    EXPECT_EQ(tab->overview()->countText(), QStringLiteral("5 saved"));
    EXPECT_FALSE(tab->overview()->statusShown());

    select(*tab, { "refund" });
    EXPECT_TRUE(tab->removeButton()->isEnabled());
    ASSERT_NE(tab->editor(), nullptr);
    EXPECT_EQ(tab->overview(), nullptr);
    EXPECT_EQ(tab->editor()->titleField()->text(), QStringLiteral("Refund policy"));
    EXPECT_TRUE(rowSelected(*tab, 2));

    // Typing in the filter narrows the list as soon as its search lands.
    tab->filterField()->setText(QString());
    // insert() goes in at the cursor as an edit, for which QLineEdit emits textEdited; setText()
    // alone would not emit it.
    tab->filterField()->insert(QStringLiteral("refund"));
    EXPECT_TRUE(testing::spinUntil(5, [&] { return tab->rowIds() == QStringList { "refund" }; }));
    // Selecting and filtering only change what is shown, so nothing has been written.
    EXPECT_EQ(h.commits, 0);
}

TEST_F(VaultTabViewTest, PlusWithAFilterOpensAFocusedEditorOnANewItemThatLeavesWhenUnused)
{
    auto tab = makeTab();
    tab->show();
    // A widget has focus only inside the active window, and the focus check on the title field
    // below depends on that.
    tab->activateWindow();
    tab->filterField()->insert(QStringLiteral("pricing"));
    ASSERT_TRUE(testing::spinUntil(5, [&] { return tab->rowIds() == QStringList { "p" }; }));

    tab->addButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(tab->filterField()->text(), QString());
    // Five stored items and the new one: the filter was cleared, or only "p" and perhaps the new
    // item would be listed.
    ASSERT_EQ(tab->rowIds().size(), 6);
    EXPECT_EQ(tab->rowAt(0).title, QStringLiteral("New item"));
    EXPECT_EQ(tab->rowAt(0).symbol, QStringLiteral("square.dashed"));
    EXPECT_TRUE(rowSelected(*tab, 0));
    ASSERT_NE(tab->editor(), nullptr);
    EXPECT_TRUE(tab->editor()->titleField()->hasFocus());
    EXPECT_FALSE(tab->editor()->previewShown()); // a blank item shows no preview
    // Just the added item. Nothing was selected before, so no older blank item had to be dropped
    // with a second commit.
    EXPECT_EQ(h.commits, 1);

    // Clicking another row while it is still empty removes it with one commit (the list is
    // rebuilt under the pointer's press).
    const QRect introRect = tab->list()->visualRect(tab->list()->model()->index(2, 0));
    // The new item at row 0 has pushed Intro from row 1 to row 2. The press drops that item and
    // the rows move up, which puts Refund policy under the pointer; the editor must still open on
    // Intro, the row that was pressed.
    testing::click(tab->list()->viewport(), introRect.center());
    EXPECT_EQ(h.commits, 2);
    EXPECT_EQ(tab->rowIds(), idsOf(sampleVault()));
    EXPECT_EQ(tab->editor()->titleField()->text(), QStringLiteral("Intro"));

    // Another empty item, then the tab goes away (another tab chosen): it goes too.
    tab->addButton()->click();
    EXPECT_EQ(h.vault().size(), 6);
    tab->hide();
    // Hiding only leaves the clean-up for later, so the empty item is still in the vault until the
    // main queue is run.
    h.pumpMain();
    EXPECT_EQ(h.vault(), sampleVault());
    // Read back from the file without a flush, so the removal itself must have been saved.
    EXPECT_EQ(h.savedVault(), sampleVault());
}

TEST_F(VaultTabViewTest, EditorPreviewsTheChatTextAndSendsTheItemAsEdited)
{
    auto tab = makeTab();
    tab->show();

    // Titled, no body: not blank, so the preview warns and nothing can be sent.
    select(*tab, { "intro" });
    VaultEditor* editor = tab->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->previewShown());
    EXPECT_FALSE(editor->warningLine()->isHidden());
    EXPECT_EQ(
        editor->warningLine()->text(), QStringLiteral("Nothing yet — add a link or some words to post."));
    EXPECT_FALSE(editor->sendButton()->isEnabled());
    EXPECT_EQ(editor->sendButton()->toolTip(), QStringLiteral("Posts this to the live meeting chat"));

    // Typing a link commits at once and the preview follows the keystroke; the list redraws
    // the row in place.
    int resets = 0;
    // Records each redrawn row, spreading a range out into its rows. A single entry of 1 then
    // proves that only Intro was redrawn; a model reset would rebuild the whole list under the
    // user's typing.
    QList<int> redrawn;
    QAbstractItemModel* rows = tab->list()->model();
    QObject::connect(rows, &QAbstractItemModel::modelReset, tab.get(), [&] { ++resets; });
    QObject::connect(rows, &QAbstractItemModel::dataChanged, tab.get(),
        [&](const QModelIndex& from, const QModelIndex& to) {
            for (int row = from.row(); row <= to.row(); ++row)
                redrawn << row;
        });
    editor->bodyField()->setPlainText(QStringLiteral("https://example.com/intro"));
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(redrawn, QList<int> { 1 });
    EXPECT_EQ(tab->rowAt(1), (VaultRow { "intro", "link", "Intro", "example.com" }));
    // setPlainText() replaces the text in one change, so it makes one commit.
    EXPECT_EQ(h.commits, 1);
    EXPECT_EQ(h.vault().at(1).body, QStringLiteral("https://example.com/intro"));
    EXPECT_TRUE(editor->warningLine()->isHidden());
    // The title and the link are joined with a colon. Compare the last check of this test, where
    // the title ends in a question mark and gets only a space.
    EXPECT_EQ(editor->previewText()->text(), QStringLiteral("Intro: https://example.com/intro"));
    EXPECT_TRUE(editor->sendButton()->isEnabled());
    EXPECT_EQ(tab->editor(), editor); // the same editor: only a new id rebuilds it

    editor->sendButton()->click();
    // The send finishes later than the click, so the fake engine's list is read only after
    // everything has settled.
    h.settle();
    ASSERT_EQ(h.engines.zoom->sent().size(), 1);
    EXPECT_EQ(h.engines.zoom->sent().constFirst().text, QStringLiteral("Intro: https://example.com/intro"));

    // A different row rebuilds the editor on that item.
    select(*tab, { "faq" });
    // The editor is asked for again because the pointer held above belongs to the previous item's
    // editor, which this selection replaced.
    ASSERT_NE(tab->editor(), nullptr);
    EXPECT_EQ(tab->editor()->previewText()->text(),
        QStringLiteral("Where do I start? https://example.com/start-here"));
}

TEST_F(VaultTabViewTest, SeveralSelectedShowTheirCountAndDeleteAfterConfirming)
{
    auto tab = makeTab();
    tab->show();
    select(*tab, { "p", "intro", "refund" });
    ASSERT_NE(tab->selectionPane(), nullptr);
    EXPECT_EQ(tab->selectionPane()->headline()->text(), QStringLiteral("3 items selected"));
    EXPECT_EQ(tab->selectionPane()->deleteButton()->text(), QStringLiteral("Delete 3 items…"));

    tab->selectionPane()->deleteButton()->click();
    QMessageBox* box = tab->confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Delete 3 items?"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("This takes it out of your vault for good."));

    // Cancelled: nothing changes.
    clickButton(box, QStringLiteral("Cancel"));
    // Lets the tab take in the box's answer before the model is checked.
    QApplication::processEvents();
    EXPECT_FALSE(tab->model().confirmingDelete());
    EXPECT_EQ(h.commits, 0);

    // The minus button leads to the same confirmation as the pane's own button. The box is fetched
    // again, since the first one has been answered.
    tab->removeButton()->click();
    box = tab->confirmation();
    ASSERT_NE(box, nullptr);
    clickButton(box, QStringLiteral("Delete"));
    QApplication::processEvents();
    // Three items go in one commit, and with the selection cleared the overview comes back.
    EXPECT_EQ(h.commits, 1);
    EXPECT_EQ(tab->rowIds(), (QStringList { "docs", "faq" }));
    EXPECT_NE(tab->overview(), nullptr);
}

TEST_F(VaultTabViewTest, ImportThroughTheSheetReportsOnTheOverview)
{
    auto tab = makeTab();
    tab->show();
    tab->overview()->importButton()->click();
    VaultImportSheet* sheet = tab->importSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->width(), 540);
    // The summary is worked out on the scheduler's clock, so the clock has to move on before the
    // text is read, here and after the paste.
    h.clock.advance(0.2);
    EXPECT_EQ(sheet->summary()->text(), QStringLiteral("Nothing pasted yet."));
    EXPECT_FALSE(sheet->addButton()->isEnabled());

    sheet->editor()->setPlainText(
        QStringLiteral("Pricing | https://example.com/pricing\nNew | https://example.com/new"));
    h.clock.advance(0.2);
    EXPECT_EQ(sheet->summary()->text(),
        QStringLiteral("Found 2 — 1 new, 1 already saved or repeated · first: “Pricing”"));
    EXPECT_EQ(sheet->addButton()->text(), QStringLiteral("Add 1"));
    sheet->addButton()->click();
    QApplication::processEvents();

    EXPECT_EQ(h.commits, 1);
    // Imported items go to the end of the vault, unlike those made with the plus button, which go
    // to the top.
    EXPECT_EQ(h.vault().constLast().body, QStringLiteral("https://example.com/new"));
    EXPECT_FALSE(tab->model().showImport());
    ASSERT_NE(tab->overview(), nullptr);
    EXPECT_TRUE(tab->overview()->statusShown());
    EXPECT_EQ(tab->overview()->statusText(), QStringLiteral("Added 1."));
    EXPECT_EQ(tab->overview()->countText(), QStringLiteral("6 saved"));
}

TEST_F(VaultTabViewTest, OverviewTextsCopyAndAgentSwitch)
{
    auto tab = makeTab();
    tab->show();
    VaultOverview* overview = tab->overview();
    ASSERT_NE(overview, nullptr);
    EXPECT_FALSE(overview->advanced()->isExpanded());
    const QString lead = QStringLiteral("Every link, answer and snippet you might want mid-meeting. Press ")
        + h.runner->barComboText() + QStringLiteral(", type a few letters, press Return — it's in the chat.");
    // True when any label inside the overview, at any depth, has exactly this text. It doesn't
    // look at whether the label is visible.
    const auto shown = [overview](const QString& text) {
        for (QLabel* label : overview->findChildren<QLabel*>()) {
            if (label->text() == text)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(shown(lead));
    // The desktop's answer that it binds no global hotkeys can come after the overview opened.
    h.runner->rebuildHotkeys();
    // last() must not be called on an empty list, so this stops the test when no request was made.
    ASSERT_FALSE(h.ui->hotkeyRequests.isEmpty());
    h.ui->hotkeyRequests.last().settled({}, true);
    EXPECT_FALSE(shown(lead));
    EXPECT_TRUE(shown(VaultOverviewModel::leadText(h.runner->barComboText(), false)));

    overview->copyPromptButton()->click();
    EXPECT_EQ(overview->copyPromptButton()->text(), QStringLiteral("Copied"));
    // The length of the prompt in UTF-8 bytes, which can differ from its number of characters. An
    // edit to the prompt that changes its length has to change this number too; an empty
    // pasteboard would give 0.
    EXPECT_EQ(session->pasteboard().string().value_or(QString()).toUtf8().size(), 762);
    h.clock.advance(1.7);
    EXPECT_EQ(overview->copyPromptButton()->text(), QStringLiteral("Copy the prompt"));

    overview->agentSwitch()->click();
    EXPECT_TRUE(h.settings().agentAccess);
    EXPECT_EQ(h.vault(), sampleVault());
    // The switch works both ways: clicking it changed the setting above, and a change of the
    // setting made elsewhere unchecks it here.
    h.changeSettings([](AppSettings& s) { s.agentAccess = false; });
    EXPECT_FALSE(overview->agentSwitch()->isChecked());
}

TEST_F(VaultTabViewTest, TheSettingsWindowShowsItUnderItsTag)
{
    SettingsNav nav;
    nav.setTab(QStringLiteral("vault"));
    SettingsView settings(nav, h.runner.get());
    auto* tab = qobject_cast<VaultTab*>(settings.currentPage());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->objectName(), QStringLiteral("vault"));
    settings.show();

    // Another tab chosen with an empty item open: the item goes.
    tab->addButton()->click();
    EXPECT_EQ(h.vault().size(), 6);
    // Choosing another page hides the vault tab, which leads to the same later clean-up as calling
    // hide() on it.
    nav.setTab(QStringLiteral("general"));
    h.pumpMain();
    EXPECT_EQ(h.vault(), sampleVault());
}

// The window goes while the tab shows an item: the tab is hidden as part of that, and builds
// nothing in a window being torn down. A saved item stays; a new one still empty goes.
TEST_F(VaultTabViewTest, TheWindowGoesWhileAnItemIsOpen)
{
    // Both passes share one harness. The second can expect six items after adding one only because
    // the first left the five samples as they were.
    for (const bool newItem : { false, true }) {
        SCOPED_TRACE(newItem ? "a new empty item" : "a saved item");
        SettingsNav nav;
        nav.setTab(QStringLiteral("vault"));
        auto settings = std::make_unique<SettingsView>(nav, h.runner.get());
        settings->show();
        auto* tab = qobject_cast<VaultTab*>(settings->currentPage());
        ASSERT_NE(tab, nullptr);
        if (newItem)
            tab->addButton()->click();
        else
            select(*tab, { "refund" });
        ASSERT_NE(tab->editor(), nullptr);
        ASSERT_EQ(h.vault().size(), newItem ? 6 : 5);

        // A QPointer turns null when its object is destroyed, which shows that the tab really went
        // with the window.
        const QPointer<VaultTab> watched(tab);
        settings.reset();
        EXPECT_TRUE(watched.isNull());
        // By now the tab is destroyed, so whatever hiding it left to do has to work without the
        // widget.
        h.pumpMain();
        EXPECT_EQ(h.vault(), sampleVault());
    }
}

// TEST_F builds its fixture without arguments, so starting from an empty vault takes a type of its
// own.
struct EmptyVaultTabViewTest : VaultTabViewTest {
    EmptyVaultTabViewTest()
        : VaultTabViewTest({})
    {
    }
};

TEST_F(EmptyVaultTabViewTest, AnEmptyVaultSaysSo)
{
    auto tab = makeTab();
    tab->show();
    EXPECT_EQ(tab->overview()->countText(), QStringLiteral("Nothing saved yet"));
    tab->overview()->addButton()->click();
    EXPECT_NE(tab->editor(), nullptr);
    EXPECT_EQ(tab->overview(), nullptr);
}

// The steps build on each other and both passes use the same harness, so their order matters: each
// picture shows the vault as the steps before it left it.
TEST_F(VaultTabViewTest, Screenshots)
{
    for (const bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");

        auto tab = makeTab();
        tab->show();
        select(*tab, { "p" });
        EXPECT_FALSE(testing::saveScreenshot(tab.get(), QStringLiteral("vault-editor") + suffix).isEmpty());

        select(*tab, { "intro" });
        EXPECT_FALSE(
            testing::saveScreenshot(tab.get(), QStringLiteral("vault-editor-nothing-to-post") + suffix)
                .isEmpty());

        // Clearing the selection brings the overview back; the lines below use tab->overview(),
        // which is null while an item is open.
        select(*tab, {});
        // Importing through the model skips the sheet but still sets the status line that the
        // overview picture shows.
        tab->model().importItems({ item("n", "New", "https://example.com/new") }, false);
        tab->overview()->advanced()->setExpanded(true);
        settleChevron(tab->overview()->advanced());
        EXPECT_FALSE(testing::saveScreenshot(tab.get(), QStringLiteral("vault-overview") + suffix).isEmpty());
        tab->overview()->verticalScrollBar()->setValue(tab->overview()->verticalScrollBar()->maximum());
        EXPECT_FALSE(
            testing::saveScreenshot(tab.get(), QStringLiteral("vault-overview-advanced") + suffix).isEmpty());

        tab->addButton()->click();
        EXPECT_FALSE(testing::saveScreenshot(tab.get(), QStringLiteral("vault-new-item") + suffix).isEmpty());

        // Moving off the new item drops it, as it is still empty.
        select(*tab, { "p", "intro", "refund" });
        EXPECT_FALSE(
            testing::saveScreenshot(tab.get(), QStringLiteral("vault-three-selected") + suffix).isEmpty());

        tab->importButton()->click();
        VaultImportSheet* sheet = tab->importSheet();
        ASSERT_NE(sheet, nullptr);
        // One link that is already saved, one new link with a title and tags, and one bare link
        // without a title, so the sheet has a mix to sum up.
        sheet->editor()->setPlainText(QStringLiteral("Pricing | https://example.com/pricing | plans\n"
                                                     "Cap tables | https://example.com/cap-tables | equity\n"
                                                     "https://example.com/webinar-replay"));
        sheet->refreshToggle()->setChecked(true);
        h.clock.advance(0.2);
        EXPECT_FALSE(testing::saveScreenshot(sheet, QStringLiteral("vault-import-sheet") + suffix).isEmpty());
        sheet->cancelButton()->click();
        QApplication::processEvents();
        // Cancelling the sheet adds nothing, but "New" from the earlier import is still stored.
        // Committing the samples again gives the dark pass the same start as the light one.
        h.runner->commitVault(sampleVault());
    }
}

// While the vault cannot be saved, the open item editor says so under its fields, and the line
// goes once a save works again.
TEST_F(VaultTabViewTest, TheEditorSaysWhenTheVaultCannotBeSaved)
{
    for (const bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        auto tab = makeTab();
        tab->show();
        select(*tab, { "p" });
        VaultEditor* editor = tab->editor();
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->saveProblemLine()->isHidden());

        files::failWholeWrites(QStringLiteral("No space left on device"));
        h.store->save();
        // Writes work again from here on, so a failed check below can't leave later tests unable
        // to save. The line stays up all the same, because nothing has been saved since.
        files::failWholeWrites(std::nullopt);
        EXPECT_FALSE(editor->saveProblemLine()->isHidden());
        EXPECT_EQ(editor->saveProblemLine()->text(),
            QString::fromUtf8(
                "Couldn't save your messages and vault: No space left on device. Your changes are "
                "kept while Larkspan runs — free some space."));
        EXPECT_FALSE(testing::saveScreenshot(tab.get(),
            QStringLiteral("vault-editor-save-problem")
                + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")))
                         .isEmpty());

        // The successful save is what takes the line away, and it also lets the second pass start
        // with the line hidden.
        h.store->save();
        EXPECT_TRUE(editor->saveProblemLine()->isHidden());
    }
}

} // namespace
} // namespace larkspan
