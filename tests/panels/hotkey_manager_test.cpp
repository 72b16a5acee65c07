/*
 * Tests how HotkeyManager turns a HotkeyRequest into registrations, and backend presses into
 * actions. A rebuild takes the panel, the bar and then the items in order, gives each attempt a
 * fresh id and returns labels for what was refused at once. Presses are queued, so tests call pump
 * before looking at what ran. RecordingHotkeyBackend decides on the spot, while DeferringBackend
 * leaves every binding pending until a test calls answer; the last two tests use the system
 * backend and one that refuses.
 */
#include "engine/event_log.h"
#include "panels/hotkey_manager.h"
#include "platform/hotkeys_recording.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

namespace larkspan {
namespace {

using M = ShortcutModifier;
using Backend = platform::RecordingHotkeyBackend;
using Combo = Backend::Combo;
using Status = platform::HotkeyOutcome::Status;

// Delivers posted events without running an event loop, so a test can look at the state between a
// press and its action. The repeats also cover work that is posted while earlier events are
// handled.
void pump()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
}

// Picks the lines whose second tab-separated field is "hotkey" out of the last 100 and drops the
// first field, so the result starts "hotkey\tWARN" and can be compared exactly.
QStringList hotkeyLogLines()
{
    QStringList lines;
    for (const QString& line : eventLog::tail(100)) {
        if (line.section(u'\t', 1, 1) == QStringLiteral("hotkey"))
            lines << line.section(u'\t', 1);
    }
    return lines;
}

// Keeps a plain pointer to the recording backend after the manager has taken ownership, so tests
// can press keys and read attempts. That pointer is good only while the manager holds the backend.
struct HotkeyManagerTest : ::testing::Test {
    HotkeyManagerTest()
    {
        auto owned = std::make_unique<Backend>();
        backend = owned.get();
        manager = std::make_unique<HotkeyManager>(std::move(owned));
    }

    // ⌘⌥S for the panel, ⌘⌥K for the bar, ⌃⇧J for one item.
    HotkeyRequest request()
    {
        // Built anew for each call, with callbacks that write to ran. The first rebuild of a new
        // manager gives ids 1, 2 and 3 to the panel, the bar and the item.
        HotkeyRequest r;
        r.panelKey = QStringLiteral("s");
        r.panelMods = { M::option, M::command };
        r.panelToggle = [this] { ran << QStringLiteral("panel"); };
        r.barKey = QStringLiteral("k");
        r.barMods = { M::command, M::option };
        r.commandBar = [this] { ran << QStringLiteral("bar"); };
        r.items = { QuickItem::make(
            QStringLiteral("preset:hello"), true, {}, QStringLiteral("j"), { M::control, M::shift }) };
        r.fire = [this](const QuickItem& item) { ran << item.id; };
        return r;
    }

    Backend* backend = nullptr;
    std::unique_ptr<HotkeyManager> manager;
    QStringList ran;
};

TEST_F(HotkeyManagerTest, RebuildsReplaceEverythingAndIdsAreNeverReused)
{
    EXPECT_EQ(manager->rebuild(request()), QStringList());
    EXPECT_EQ(manager->refs(), (QList<std::uint32_t> { 1, 2, 3 }));
    // Modifiers are combined bits: command is 0x100 and option 0x800, which makes 0x900 in
    // whichever order they are listed.
    EXPECT_EQ(backend->held.value(1), (Combo { 1, 0x900 })); // s, ⌘⌥
    EXPECT_EQ(backend->held.value(2), (Combo { 40, 0x900 })); // k
    EXPECT_EQ(backend->held.value(3), (Combo { 38, 0x1200 })); // j, ⌃⇧

    // A press of id 2 is queued; the rebuild happens before it reaches the main queue.
    backend->press(2);
    // The queued press still carries id 2, but the new set starts at 4, so it finds no action.
    // With reused ids it would have opened the bar through the new registration.
    EXPECT_EQ(manager->rebuild(request()), QStringList());
    pump();
    EXPECT_EQ(ran, QStringList());
    EXPECT_EQ(backend->unregistered, (QList<std::uint32_t> { 1, 2, 3 }));
    EXPECT_EQ(manager->refs(), (QList<std::uint32_t> { 4, 5, 6 }));
    // Two rebuilds of three hotkeys each have used ids 1 to 6.
    EXPECT_EQ(manager->nextID(), 7u);

    // Presses run their actions on the main queue, not inside the backend's signal.
    backend->press(5);
    // Pressed in an order different from registration, to show that actions run in the order of
    // the presses: 5, 6, 4 gives bar, item, panel.
    backend->press(6);
    backend->press(4);
    EXPECT_EQ(ran, QStringList());
    pump();
    EXPECT_EQ(ran,
        (QStringList { QStringLiteral("bar"), QStringLiteral("preset:hello"), QStringLiteral("panel") }));
    // Ids that were never handed out are ignored: ran stays at the three entries from before.
    backend->press(0);
    backend->press(99);
    pump();
    EXPECT_EQ(ran.size(), 3);
    EXPECT_TRUE(hotkeyLogLines().isEmpty());
}

TEST_F(HotkeyManagerTest, RefusedCombinationsAreLabelledInOrderAndLoggedOnce)
{
    HotkeyRequest r = request();
    r.items << QuickItem::make(QStringLiteral("action:mute"), false, {}, QStringLiteral("m"), { M::command });
    // These are s and k with command and option, and m with command alone. Only j, the third
    // attempt, is left free.
    backend->taken = { Combo { 1, 0x900 }, Combo { 40, 0x900 }, Combo { 46, 0x100 } };
    EXPECT_EQ(manager->rebuild(r),
        (QStringList { comboDisplay("s", r.panelMods) + QStringLiteral(" (panel)"),
            comboDisplay("k", r.barMods) + QStringLiteral(" (ask bar)"), r.items[1].globalDisplay() }));
    // Refused attempts use up their ids too.
    EXPECT_EQ(manager->refs(), (QList<std::uint32_t> { 3 }));
    // Four attempts used ids 1 to 4 although just the third was registered, so the next is 5.
    EXPECT_EQ(manager->nextID(), 5u);
    EXPECT_EQ(hotkeyLogLines(),
        (QStringList { QStringLiteral("hotkey\tWARN\t0\talready taken by another app: ")
            + comboDisplay("s", r.panelMods) + QStringLiteral(" (panel), ") + comboDisplay("k", r.barMods)
            + QStringLiteral(" (ask bar), ") + r.items[1].globalDisplay() }));
    // The hidden item keeps its working shortcut.
    backend->press(3);
    pump();
    EXPECT_EQ(ran, QStringList { QStringLiteral("preset:hello") });
}

TEST_F(HotkeyManagerTest, WhatRegistersAndWhatIsSkipped)
{
    HotkeyRequest r = request();
    r.panelToggleEnabled = false;
    r.panelKey = QStringLiteral("sx"); // would be taken, but the panel hotkey is off
    r.barKey = QStringLiteral("kq"); // only the first character counts
    r.barMods = {}; // application hotkeys register without modifiers too
    // Just the last item registers. "ab" is not a single key, "b" has no modifiers, "-" is not
    // accepted as a key and "preset:none" has no shortcut at all. The last is a hidden item, which
    // does not stop its shortcut from registering.
    r.items = {
        QuickItem::make(QStringLiteral("preset:two"), true, {}, QStringLiteral("ab"), { M::command }),
        QuickItem::make(QStringLiteral("preset:bare"), true, {}, QStringLiteral("b"), {}),
        QuickItem::make(QStringLiteral("preset:dash"), true, {}, QStringLiteral("-"), { M::command }),
        QuickItem::make(QStringLiteral("preset:none"), true),
        QuickItem::make(QStringLiteral("preset:hidden"), false, {}, QStringLiteral("7"), { M::option }),
    };
    // The combination the panel would use with its first letter. Were the disabled panel hotkey
    // attempted all the same, the refusal would show up in the rebuild's answer.
    backend->taken = { Combo { 1, 0x900 } };
    EXPECT_EQ(manager->rebuild(r), QStringList());
    QList<Combo> attempted;
    for (const auto& a : backend->attempts)
        attempted << a.combo;
    // Attempts are compared rather than successes, so a skipped entry must not even reach the
    // backend. The bar comes first with no modifier bits, then "7" with option.
    EXPECT_EQ(attempted, (QList<Combo> { Combo { 40, 0 }, Combo { 26, 0x800 } }));

    // No command-bar action: no command-bar hotkey; an empty or unknown key registers nothing
    // and reports nothing.
    backend->attempts.clear();
    // An empty callback switches the bar off even though barKey is still set, which leaves the
    // panel key as the only candidate in the two rebuilds below.
    r.commandBar = nullptr;
    r.panelToggleEnabled = true;
    r.panelKey = QStringLiteral("é");
    r.items.clear();
    EXPECT_EQ(manager->rebuild(r), QStringList());
    r.panelKey.clear();
    EXPECT_EQ(manager->rebuild(r), QStringList());
    EXPECT_TRUE(backend->attempts.isEmpty());
    EXPECT_TRUE(hotkeyLogLines().isEmpty());
}

TEST_F(HotkeyManagerTest, AnItemFiresWithItselfAsItWasAtTheRebuild)
{
    HotkeyRequest r = request();
    QList<QuickItem> fired;
    r.fire = [&fired](const QuickItem& item) { fired << item; };
    manager->rebuild(r);
    // Copied before the request is edited. The edit to r.items must not reach the manager, which
    // has to fire the item with its old key "j".
    const QuickItem item = r.items[0];
    r.items[0].globalKey = QStringLiteral("x");
    backend->press(3);
    pump();
    EXPECT_EQ(fired, QList<QuickItem> { item });
}

// A desktop that binds whole sets and answers later, as the shortcuts portal does.
class DeferringBackend : public platform::HotkeyBackend {
public:
    // Single registration is turned down because this backend works through commit, which takes
    // the whole set at once.
    bool registerHotkey(std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    void unregisterHotkey(std::uint32_t) override { }
    QList<platform::HotkeyOutcome> commit(const QList<platform::HotkeyBinding>& set) override
    {
        committed << set;
        // One pending outcome for each binding, in the same order as the set.
        return QList<platform::HotkeyOutcome>(set.size(), { Status::pending, {} });
    }
    // Outcomes carry no id or name, so they must be given in the order of the committed set: the
    // first one settles the first binding.
    void answer(const QList<platform::HotkeyOutcome>& outcomes) { Q_EMIT settled(outcomes); }
    void press(std::uint32_t id) { Q_EMIT pressed(id); }
    QList<QList<platform::HotkeyBinding>> committed;
};

TEST(HotkeyManager, ADesktopThatAnswersLaterIsHeardAndItsOwnTriggersAreShown)
{
    auto owned = std::make_unique<DeferringBackend>();
    DeferringBackend* backend = owned.get();
    HotkeyManager manager(std::move(owned));
    QStringList ran;
    QList<std::pair<QStringList, bool>> reports;
    HotkeyRequest r;
    r.panelKey = QStringLiteral("s");
    r.panelMods = { M::option, M::command };
    r.panelToggle = [&] { ran << QStringLiteral("panel"); };
    r.barKey = QStringLiteral("k");
    r.barMods = { M::option, M::command };
    r.commandBar = [&] { ran << QStringLiteral("bar"); };
    r.items
        = { QuickItem::make(QStringLiteral("action:mute"), false, {}, QStringLiteral("j"), { M::control }) };
    r.fire = [&](const QuickItem& item) { ran << item.id; };
    r.settled = [&](const QStringList& refused, bool unavailable) {
        reports << std::pair { refused, unavailable };
    };

    // One set with names the desktop can keep from one rebuild to the next.
    EXPECT_EQ(manager.rebuild(r), QStringList());
    // The whole set must arrive in a single commit, not one commit for each hotkey.
    ASSERT_EQ(backend->committed.size(), 1);
    QStringList names;
    for (const auto& b : backend->committed[0])
        names << b.name + u'=' + b.key;
    EXPECT_EQ(names, (QStringList { "panel=s", "ask-bar=k", "item:action:mute=j" }));
    // Nothing is shown as live before the desktop says so.
    EXPECT_EQ(manager.liveCombination(HotkeyManager::panelName), std::nullopt);

    backend->answer(
        { { Status::live, {} }, { Status::refused, {} }, { Status::live, QStringLiteral("Super+Shift+M") } });
    // A live outcome without trigger text shows the requested combination, here with command as
    // Ctrl and option as Alt. An outcome with text shows that text, so the item reads
    // Super+Shift+M although Ctrl+J was asked for.
    EXPECT_EQ(manager.liveCombination(HotkeyManager::panelName), QStringLiteral("Ctrl+Alt+S"));
    EXPECT_EQ(manager.liveCombination(HotkeyManager::barName), std::nullopt);
    EXPECT_EQ(manager.liveCombination(QStringLiteral("item:action:mute")), QStringLiteral("Super+Shift+M"));
    // The callback has run twice by now, and the report at index 1 carries the answer: one refused
    // label, and hotkeys as such not unavailable.
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[1], (std::pair { QStringList { QStringLiteral("Ctrl+Alt+K (ask bar)") }, false }));
    EXPECT_EQ(hotkeyLogLines(),
        QStringList {
            QStringLiteral("hotkey\tWARN\t0\talready taken by another app: Ctrl+Alt+K (ask bar)") });

    // Ids follow the committed order: 1 is the panel, 2 the bar and 3 the item.
    backend->press(1);
    backend->press(2); // refused: holds nothing
    backend->press(3);
    pump();
    EXPECT_EQ(ran, (QStringList { QStringLiteral("panel"), QStringLiteral("action:mute") }));
}

TEST(HotkeyManager, WithoutHotkeysOnThisDesktopNothingIsLiveAndTheLogSaysWhatToBind)
{
    auto owned = std::make_unique<DeferringBackend>();
    DeferringBackend* backend = owned.get();
    HotkeyManager manager(std::move(owned));
    bool unavailableReported = false;
    HotkeyRequest r;
    r.panelKey = QStringLiteral("s");
    r.panelMods = { M::option, M::command };
    r.panelToggle = [] {};
    r.settled = [&](const QStringList& refused, bool unavailable) {
        // Checked in every report the callback gets, while unavailableReported keeps the value of
        // the latest one.
        EXPECT_TRUE(refused.isEmpty()); // not "taken by another app"
        unavailableReported = unavailable;
    };
    manager.rebuild(r);
    backend->answer({ { Status::unavailable, {} } });
    EXPECT_TRUE(unavailableReported);
    EXPECT_TRUE(manager.unavailable());
    EXPECT_TRUE(manager.refs().isEmpty());
    EXPECT_EQ(manager.liveCombination(HotkeyManager::panelName), std::nullopt);
    // A second round with the same answer, to show that the advice is not logged again on each
    // rebuild.
    manager.rebuild(r);
    backend->answer({ { Status::unavailable, {} } });
    // Said once, with the links to bind instead.
    const QStringList lines = hotkeyLogLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("larkspan larkspan://panel"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("larkspan larkspan://send/"))) << lines[0].toStdString();
}

// Without a display (here the offscreen platform) nothing is registered and nothing is said:
// no combination is "taken by another app" when there is no app to take it.
TEST(HotkeyManager, WithoutADisplayNothingIsRegisteredOrReported)
{
    // Uses the real system backend, so the empty results below depend on the test running on a
    // platform without a display.
    HotkeyManager manager(platform::makeSystemHotkeyBackend());
    HotkeyRequest r;
    r.panelKey = QStringLiteral("s");
    r.panelMods = { M::option, M::command };
    r.panelToggle = [] {};
    r.barKey = QStringLiteral("k");
    r.barMods = { M::option, M::command };
    r.commandBar = [] {};
    EXPECT_EQ(manager.rebuild(r), QStringList());
    EXPECT_TRUE(manager.refs().isEmpty());
    EXPECT_EQ(hotkeyLogLines(), QStringList());
}

// A display whose platform has no global hotkeys still says which combinations did not register.
TEST(HotkeyManager, ADisplayWithoutGrabsReportsEveryCombination)
{
    // The refusal is already in rebuild's return value, with no later answer needed. The request
    // has neither a bar action nor items, so the panel's label is the only one.
    HotkeyManager manager(std::make_unique<platform::RefusingHotkeyBackend>());
    HotkeyRequest r;
    r.panelKey = QStringLiteral("s");
    r.panelMods = { M::option, M::command };
    r.panelToggle = [] {};
    EXPECT_EQ(
        manager.rebuild(r), QStringList { comboDisplay("s", r.panelMods) + QStringLiteral(" (panel)") });
}

} // namespace
} // namespace larkspan
