/*
 * Drives the tab's recorders, item table and switches against a harness that keeps the hotkey
 * registration requests in a list, then compares that list, the stored settings and the preset
 * file with what the edit was meant to cause. Settings and presets that a test starts from go into
 * the store before open() builds the tab. Request counts are taken just before an action, so a
 * difference of one means one rebuild and no difference means nothing was registered. A second
 * PresetStore reads the file back where a value has to survive on disk. The first test needs no
 * widget: it calls the availability functions directly.
 */
#include "engine/preset_store.h"
#include "engine/settings_codec.h"
#include "manual_scheduler.h"
#include "meeting/question_radar.h"
#include "panels/hotkey_manager.h"
#include "panels/shortcut_recorder.h"
#include "platform/files.h"
#include "runner_fixture.h"
#include "shell/quick_panel_tab.h"
#include "text_sizes.h"
#include "ui/typography.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>

namespace larkspan {
namespace {

using M = ShortcutModifier;
using testing::RunnerHarness;

// A key press as the platform delivers it to the window in front; a recording catches it before
// any widget.
void press(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // sendEvent delivers synchronously and does not take ownership, so the event can live on the
    // stack and its effects can be checked as soon as press() returns. It carries a key code and
    // modifiers but no text.
    QKeyEvent event(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &event);
}

// Gives the raw bytes, so two calls can be compared to show that an action left the stored content
// alone.
QByteArray fileOf(const PresetStore& store)
{
    QFile file(store.filePath());
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Member order matters: the tab and services refer to the harness, clock and radar, and members
// are destroyed in reverse, so the tab, declared last, goes first.
struct QuickPanelTabTest : ::testing::Test {
    QuickPanelTabTest()
    {
        // Notes the style found in the settings at the moment of the call, not one passed in, so
        // the entry proves that the save came before the restyle.
        services.model.restylePanel = [this](ActionRunner&) { restyledWith << h.settings().quickPanelStyle; };
        services.model.radar = &radar;
        // Counts how often the tab lets go of the registered hotkeys, which happens when a
        // recording starts.
        services.model.releaseHotkeys = [this] { ++releases; };
        // Fixed answers keep the Stream Deck part of the tab from installing anything or opening a
        // page.
        services.streamDeck.status = [] { return StreamDeckInstaller::Status::notInstalled; };
        services.streamDeck.install = [] { return std::pair<bool, QString> { true, "done" }; };
        services.streamDeck.openHostPage = [] {};
        services.scheduler = testing::manualScheduler(clock);
    }
    // Withdraws permission first, then lets sync() act on it. The destructor body runs before the
    // members are destroyed, so the clock the radar refers to still exists here.
    ~QuickPanelTabTest() override { radar.setAllowed(false), radar.sync(); }

    // Calling this again builds the new tab before the old one is destroyed, so loops reset the
    // tab at the end of each pass. Processing events lets the pending show and layout work finish
    // before sizes are read.
    QuickPanelTab& open()
    {
        tab = std::make_unique<QuickPanelTab>(*h.runner, services);
        tab->resize(640, 480);
        tab->show();
        QApplication::processEvents();
        return *tab;
    }
    // Returns the live list, which grows with later rebuilds; copy its size before an action to
    // have something to compare with.
    const QList<HotkeyRequest>& requests() const { return h.ui->hotkeyRequests; }

    RunnerHarness h;
    ManualClock clock;
    QuestionRadar radar { clock };
    QuickPanelTab::Services services;
    QStringList restyledWith;
    int releases = 0;
    std::unique_ptr<QuickPanelTab> tab;
};

TEST(QuickPanelAvailability, TheFourChecks)
{
    AppSettings s; // panel Ctrl+Alt+S, bar Ctrl+Alt+K
    // In this tab's terms command and option together show as Ctrl+Alt, and control shows as
    // Super. The third item passes false where the others pass true and has no panel key, yet its
    // global shortcut still counts as taken below.
    const QList<QuickItem> items {
        QuickItem::make("preset:hello", true, "1", "h", { M::control, M::shift }),
        QuickItem::make("preset:break", true, "2"),
        QuickItem::make("action:lock", false, "", "l", { M::command }),
    };
    // Panel hotkey: the bar's combination (any modifier order), an item's global; its own is fine.
    EXPECT_FALSE(panelHotkeyAvailable(s, items, "k", { M::command, M::option }));
    // Stored as control, shift and asked for as shift, control: the modifiers compare as a set, so
    // this is the same combination.
    EXPECT_FALSE(panelHotkeyAvailable(s, items, "h", { M::shift, M::control }));
    EXPECT_TRUE(panelHotkeyAvailable(s, items, "s", { M::option, M::command }));
    s.globalHotkeyEnabled = false; // the bar's combination counts as stored, switch or not
    EXPECT_FALSE(panelHotkeyAvailable(s, items, "k", { M::option, M::command }));
    // Command-bar hotkey: the mirror image.
    EXPECT_FALSE(barHotkeyAvailable(s, items, "s", { M::command, M::option }));
    EXPECT_FALSE(barHotkeyAvailable(s, items, "l", { M::command }));
    EXPECT_TRUE(barHotkeyAvailable(s, items, "j", { M::command, M::option }));
    // Panel key: another item's identical key only.
    EXPECT_FALSE(panelKeyAvailable(items, "preset:break", "1"));
    // The item already holds "1" itself, and its own key must not count as a conflict, or
    // recording the same key again would be refused.
    EXPECT_TRUE(panelKeyAvailable(items, "preset:hello", "1"));
    EXPECT_TRUE(panelKeyAvailable(items, "preset:hello", "3"));
    // An item's global: another item's (same set) only; the application hotkeys are registration's business.
    EXPECT_FALSE(itemShortcutAvailable(items, "preset:break", "h", { M::shift, M::control }));
    EXPECT_TRUE(itemShortcutAvailable(items, "preset:hello", "h", { M::control, M::shift }));
    // This is the panel's own hotkey, yet it passes because the function receives the items and
    // not the settings.
    EXPECT_TRUE(itemShortcutAvailable(items, "preset:break", "s", { M::command, M::option }));
    // The first item uses h with control and shift. Control alone is a different set, so a partial
    // overlap is no conflict.
    EXPECT_TRUE(itemShortcutAvailable(items, "preset:break", "h", { M::control }));
}

// A host's labels show as typed: never as markup, never with a letter taken for an accelerator.
TEST_F(QuickPanelTabTest, ItemLabelsShowAsTyped)
{
    // Each name breaks under a different label mistake: a single & can be taken as a mnemonic
    // mark, && can collapse to one &, and the b tags would turn an auto-format label into rich
    // text.
    h.store->setPresets({ { "qa", "Q&A time", "Questions?" }, { "tips", "Tips && tricks", "Read on" },
        { "hi", "Say <b>hi</b> & wave", "Hi!" } });
    open();
    QStringList shown;
    // Plain-text labels are gathered for the exact comparison; a label in another format may not
    // contain a "<" at all, since that could be a typed name read as markup.
    for (const QLabel* label : tab->findChildren<QLabel*>()) {
        if (label->textFormat() == Qt::PlainText)
            shown << label->text();
        else
            EXPECT_FALSE(label->text().contains('<')) << label->text().toStdString();
    }
    for (const char* typed : { "Q&A time", "Tips && tricks", "Say <b>hi</b> & wave" })
        EXPECT_TRUE(shown.contains(QString::fromUtf8(typed))) << typed;
    // Qt calls this modifier Meta, while the tab's wording for it is Super.
    for (const QString& text : shown)
        EXPECT_FALSE(text.contains("Meta")) << text.toStdString();
}

// Every shortcut box says what it is for, and each shows the widest combination it accepts
// whole, at the usual font and at a 16 pt one.
TEST_F(QuickPanelTabTest, EachShortcutBoxNamesItsUseAndFitsAnyCombination)
{
    h.store->setPresets({ { "hi", "Hello", "Hi!" } });
    for (const qreal points : { 0.0, 16.0 }) {
        // Set before open() so that the tab is built and measured under this font.
        const testing::DesktopFont font(points);
        open();
        QList<ShortcutRecorder*> boxes { tab->panelHotkeyRecorder(), tab->barHotkeyRecorder() };
        // The accessor gives null past the last row, which ends the loop without a separate row
        // count.
        for (int row = 0; tab->panelKeyRecorder(row); ++row)
            boxes << tab->panelKeyRecorder(row) << tab->itemShortcutRecorder(row);
        // Duplicates collapse in a set, so equal sizes mean that no two boxes share a name.
        QSet<QString> names;
        for (ShortcutRecorder* box : boxes)
            names.insert(box->accessibleName());
        EXPECT_EQ(names.size(), boxes.size()) << "two boxes share a name";
        for (const char* name : { "Shortcut that summons the panel", "Shortcut to ask your AI producer",
                 "Panel key for Hello", "Global shortcut for Hello" })
            EXPECT_TRUE(names.contains(QString::fromUtf8(name))) << name;

        const QFontMetrics metrics(Typography::monospaced(TextStyle::caption));
        const QList<M> all { M::command, M::option, M::control, M::shift };
        for (ShortcutRecorder* box : boxes) {
            // W stands in for the widest letter. Boxes that demand modifiers get all four; a panel
            // key box gets the bare letter.
            box->setShortcut(QStringLiteral("w"), box->requireModifiers() ? all : QList<M> {});
            EXPECT_GT(box->width(), metrics.horizontalAdvance(box->display()))
                << points << " pt, " << box->accessibleName().toStdString() << ": "
                << box->display().toStdString();
        }
        // Drops the tab while the font is still in force, before the next pass sets another.
        tab.reset();
    }
}

// The item table shows five whole rows before it scrolls, at the usual font and at a 16 pt one (at
// 16 pt it once showed two and half a third); the page scrolls around it.
TEST_F(QuickPanelTabTest, TheTableShowsFiveWholeRowsAtAnyFont)
{
    for (const qreal points : { 0.0, 16.0 }) {
        const testing::DesktopFont font(points);
        open();
        // Index 5 is the sixth row. With five rows or fewer the height check would say nothing
        // about scrolling.
        ASSERT_NE(tab->panelKeyRecorder(5), nullptr) << "the default items make more than five rows";
        QWidget* first = tab->panelKeyRecorder(0)->parentWidget();
        // Climbs from the row to the rows' container, then the viewport, then the scroll area. An
        // extra layer of nesting makes the cast give null, and the next check stops the test.
        auto* rows = qobject_cast<QScrollArea*>(first->parentWidget()->parentWidget()->parentWidget());
        ASSERT_NE(rows, nullptr);
        const int rowHeight = first->sizeHint().height();
        EXPECT_GE(rows->minimumHeight(), 5 * rowHeight) << points << " pt";
        tab.reset();
    }
}

TEST_F(QuickPanelTabTest, DeleteInAHotkeyRecorderRestoresItsDefaultWithOneRebuild)
{
    // Both hotkeys start away from their defaults; otherwise a restore could not be told from no
    // change.
    h.changeSettings([](AppSettings& s) {
        s.panelHotkeyKey = "p";
        s.panelHotkeyMods = { M::command, M::shift };
        s.barHotkeyKey = "b";
        s.barHotkeyMods = { M::control };
    });
    open();
    struct Case {
        ShortcutRecorder* recorder;
        QString key;
    };
    for (const Case& c :
        { Case { tab->panelHotkeyRecorder(), "s" }, Case { tab->barHotkeyRecorder(), "k" } }) {
        const qsizetype before = requests().size();
        const int releasedBefore = releases;
        c.recorder->start();
        EXPECT_EQ(releases, releasedBefore + 1); // our grabs let go while recording
        press(tab.get(), Qt::Key_Backspace);
        EXPECT_FALSE(c.recorder->isRecording());
        // Storing the default and taking the grabs back after the recording must share one
        // request, not make two.
        EXPECT_EQ(requests().size(), before + 1);
        EXPECT_EQ(c.recorder->display(), "Ctrl+Alt+" + c.key.toUpper());
    }
    EXPECT_EQ(h.settings().panelHotkeyKey, "s");
    // List equality is order-sensitive, so this also fixes the stored order: option, then command.
    EXPECT_EQ(h.settings().panelHotkeyMods, (QList<M> { M::option, M::command }));
    EXPECT_EQ(h.settings().barHotkeyKey, "k");
    EXPECT_EQ(h.settings().barHotkeyMods, (QList<M> { M::option, M::command }));
    // No registration ever asked for an application hotkey without a modifier.
    for (const HotkeyRequest& r : requests()) {
        EXPECT_FALSE(r.panelMods.isEmpty());
        EXPECT_FALSE(r.barMods.isEmpty());
    }
    // A fresh store reads the file, so these checks cover what was written and not just what is in
    // memory.
    const PresetStore reread(h.clock, PresetStore::Locations::standard());
    EXPECT_EQ(reread.settings().panelHotkeyKey, "s");
    EXPECT_EQ(reread.settings().barHotkeyMods, (QList<M> { M::option, M::command }));
}

TEST_F(QuickPanelTabTest, ARecordingOverAnItemsShortcutIsOneChange)
{
    QList<QuickItem> items = h.store->effectiveQuickItems();
    items[0].globalKey = "1";
    items[0].globalModifiers = { M::command, M::option };
    h.store->saveQuickItems(items);
    open();

    // Taken before the recording starts, so the single request allowed below covers the start, the
    // refused key and the accepted one.
    const qsizetype before = requests().size();
    ShortcutRecorder* recorder = tab->itemShortcutRecorder(0);
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->display(), "Ctrl+Alt+1");
    recorder->start();
    press(tab.get(), Qt::Key_At, Qt::MetaModifier | Qt::ShiftModifier); // Shift+2 on this layout: refused
    EXPECT_TRUE(recorder->isRecording());
    press(tab.get(), Qt::Key_2, Qt::MetaModifier | Qt::ShiftModifier);
    // Stops the test here if no request was made, because last() would then show an older one.
    ASSERT_EQ(requests().size(), before + 1);
    const QuickItem& sent = requests().last().items.first();
    EXPECT_EQ(sent.globalKey, "2");
    // The pressed Meta key arrives as control and shows as Super.
    EXPECT_EQ(sent.globalModifiers, (QList<M> { M::control, M::shift }));
    EXPECT_EQ(h.settings().quickItems.first().globalModifiers, (QList<M> { M::control, M::shift }));
    EXPECT_EQ(recorder->display(), "Super+Shift+2");
}

TEST_F(QuickPanelTabTest, ARecordingThatWritesNothingTakesTheGrabsBackOnce)
{
    open();
    const qsizetype before = requests().size();
    tab->barHotkeyRecorder()->start();
    press(tab.get(), Qt::Key_Escape);
    // Escape changes no setting, but the grabs released at the start must still be registered
    // again, which costs one request.
    EXPECT_EQ(requests().size(), before + 1);
    EXPECT_EQ(releases, 1);
    // The bar's own combination is taken by the panel: refused, nothing written, still recording.
    tab->barHotkeyRecorder()->start();
    press(tab.get(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(tab->barHotkeyRecorder()->isRecording());
    EXPECT_EQ(h.settings().barHotkeyKey, "k");
}

TEST_F(QuickPanelTabTest, TheFirstRowEditStoresTheWholeTableAndMovesPastTheEndsSaveNothing)
{
    open();
    QuickPanelTabModel& model = tab->model();
    // Nothing is stored yet: the rows on screen are the defaults, which is why the first real edit
    // has to write the whole list and not one entry.
    ASSERT_TRUE(h.settings().quickItems.isEmpty());
    const QList<QuickItem> shown = model.items();
    ASSERT_GT(shown.size(), 3);

    const QByteArray file = fileOf(*h.store);
    const qsizetype before = requests().size();
    // The second argument is a step: -1 from the first row and +1 from the last both lead outside
    // the table. Neither may write the defaults to the file as a side effect.
    model.move(0, -1);
    model.move(int(shown.size()) - 1, 1);
    EXPECT_EQ(fileOf(*h.store), file);
    EXPECT_EQ(requests().size(), before);
    EXPECT_TRUE(h.settings().quickItems.isEmpty());

    model.setItemVisible(1, false);
    QList<QuickItem> expected = shown;
    expected[1].visible = false;
    EXPECT_EQ(h.settings().quickItems, expected);
    EXPECT_EQ(requests().size(), before + 1);

    // Swaps rows 0 and 1, so the row hidden just above moves to the top and must keep its hidden
    // state.
    model.move(0, 1);
    std::swap(expected[0], expected[1]);
    EXPECT_EQ(h.settings().quickItems, expected);
    EXPECT_EQ(requests().size(), before + 2);
}

TEST_F(QuickPanelTabTest, EachSwitchStoresThenRunsItsFollowUp)
{
    open();
    // Running count of expected requests; only the hotkey switch raises it, and the check after
    // the radar compares against the same number.
    qsizetype rebuilds = requests().size();

    tab->model().setGlobalHotkeyEnabled(false);
    ASSERT_EQ(requests().size(), ++rebuilds);
    EXPECT_FALSE(requests().last().panelToggleEnabled);
    // Only the panel's recorder is tied to this switch; the command bar's stays usable.
    EXPECT_FALSE(tab->panelHotkeyRecorder()->isEnabled());
    EXPECT_TRUE(tab->barHotkeyRecorder()->isEnabled());

    tab->model().setPanelStyle("floating");
    EXPECT_EQ(restyledWith, QStringList { "floating" }); // the panel was rebuilt after the save

    tab->model().setSurfaceOnArrival(false);
    EXPECT_FALSE(h.settings().surfaceOnArrival);

    tab->model().setQuestionRadar(true);
    EXPECT_TRUE(h.settings().questionRadar);
    // The test never calls sync() itself, so a running radar shows that the model passed on the
    // permission and applied it.
    EXPECT_TRUE(radar.isAllowed());
    EXPECT_TRUE(radar.isRunning());
    tab->model().setQuestionRadar(false);
    EXPECT_FALSE(radar.isRunning());

    EXPECT_EQ(requests().size(), rebuilds); // style, surfacing and radar register nothing
    const PresetStore reread(h.clock, PresetStore::Locations::standard());
    EXPECT_FALSE(reread.settings().globalHotkeyEnabled);
    EXPECT_EQ(reread.settings().quickPanelStyle, "floating");
    EXPECT_FALSE(reread.settings().surfaceOnArrival);
}

TEST_F(QuickPanelTabTest, TheConflictsLineFollowsTheRefusedCombinations)
{
    open();
    EXPECT_FALSE(tab->conflictsShown());
    // Takes effect at the next rebuild, so it has to be set before rebuildHotkeys().
    h.ui->refusedHotkeys = { "Ctrl+Alt+S", "Super+1" };
    h.runner->rebuildHotkeys();
    EXPECT_TRUE(tab->conflictsShown());
    EXPECT_EQ(tab->conflictsLine()->text(),
        "Taken by another app: Ctrl+Alt+S, Super+1 — pick a different combination.");
    h.ui->refusedHotkeys.clear();
    h.runner->rebuildHotkeys();
    EXPECT_FALSE(tab->conflictsShown());

    // A desktop without global hotkeys answers after the rebuild; the line says what to bind, and
    // the hint about the recorders goes with them.
    EXPECT_FALSE(tab->recorderHint()->isHidden());
    // Plays the late answer to the latest request: no refused combinations, and true for a desktop
    // without global hotkeys. The later call with false must bring the hint back.
    h.ui->hotkeyRequests.last().settled({}, true);
    EXPECT_TRUE(tab->conflictsShown());
    EXPECT_EQ(tab->conflictsLine()->text(), HotkeyManager::unavailableSentence());
    EXPECT_TRUE(tab->recorderHint()->isHidden());
    h.ui->hotkeyRequests.last().settled({}, false);
    EXPECT_FALSE(tab->conflictsShown());
    EXPECT_FALSE(tab->recorderHint()->isHidden());
}

TEST_F(QuickPanelTabTest, TheTableIsReadAgainEachTimeTheTabComesOnScreen)
{
    open();
    const qsizetype rows = tab->model().items().size();
    QList<Preset> presets = h.store->presets();
    presets.append({ "late", "Late", "Added elsewhere" });
    h.store->setPresets(presets);
    // A preset set in the store does not reach a tab already on screen; hiding and showing it
    // does.
    EXPECT_EQ(tab->model().items().size(), rows);
    tab->hide();
    tab->show();
    EXPECT_EQ(tab->model().items().size(), rows + 1);
    // The new preset goes to the end, so with n rows before, its row has index n.
    EXPECT_NE(tab->panelKeyRecorder(int(rows)), nullptr);
}

// Another program's presets.json, taken in while the tab shows (here by the next save), is in the
// table at once.
TEST_F(QuickPanelTabTest, TheTableFollowsAnotherProgramsChange)
{
    open();
    const qsizetype rows = tab->model().items().size();
    // Makes sure there is a current file to decode, since the next line dereferences both results
    // unchecked.
    h.store->save();
    PresetFile outside = *settingsCodec::decode(*files::read(h.store->filePath()));
    outside.presets.append({ "synced", "Synced", "From the sync tool" });
    ASSERT_TRUE(files::writeAtomically(h.store->filePath(), settingsCodec::encode(outside)));
    // This save has to take in the outside preset. If it merely wrote its own data over the file,
    // the row count would stay the same.
    h.store->save();
    EXPECT_EQ(tab->model().items().size(), rows + 1);
    EXPECT_NE(tab->panelKeyRecorder(int(rows)), nullptr);
}

} // namespace
} // namespace larkspan
