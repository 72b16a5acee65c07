/*
 * Checks and stores what the user edits in the Quick Panel tab. The free functions decide whether
 * a combination is free by comparing it with the stored settings and a list of items; the model's
 * methods feed them its working table, items_. Edits to a row change items_ first and then go
 * through storeItems(), while settings edits change a copy of the store's settings and hand the
 * whole copy back. Both paths save at once, and those that touch a shortcut or the table end in
 * the runner's rebuildHotkeys(). That rebuild also takes back the hotkeys that recordingStarted()
 * released, so a recording has to end in a write or in recordingEndedWithoutWrite().
 */
#include "shell/quick_panel_tab_model.h"

#include "engine/preset_store.h"
#include "meeting/question_radar.h"
#include "panels/hotkey_manager.h"
#include "panels/quick_panel.h"
#include "runner/action_runner.h"

#include <QSet>

namespace larkspan {

namespace {

// As sets, modifiers recorded as [A, B] and [B, A] compare equal, and a repeated one counts once.
QSet<ShortcutModifier> asSet(const QList<ShortcutModifier>& modifiers)
{
    return QSet<ShortcutModifier>(modifiers.begin(), modifiers.end());
}

bool clashesWithItemShortcut(
    const QList<QuickItem>& items, const QString& key, const QList<ShortcutModifier>& mods)
{
    for (const QuickItem& item : items) {
        // Items without a global shortcut are skipped, so their blank fields are not compared with
        // the candidate.
        if (item.hasGlobal() && sameCombination(key, mods, item.globalKey, item.globalModifiers))
            return true;
    }
    return false;
}

} // namespace

bool sameCombination(const QString& keyA, const QList<ShortcutModifier>& modsA, const QString& keyB,
    const QList<ShortcutModifier>& modsB)
{
    // The key text must match exactly, including case; only the modifiers are compared loosely.
    return keyA == keyB && asSet(modsA) == asSet(modsB);
}

bool panelHotkeyAvailable(const AppSettings& settings, const QList<QuickItem>& items, const QString& key,
    const QList<ShortcutModifier>& modifiers)
{
    // Only the other application hotkey is compared, so recording the panel's present combination
    // again is not refused on its own account.
    if (sameCombination(key, modifiers, settings.barHotkeyKey, settings.barHotkeyMods))
        return false;
    return !clashesWithItemShortcut(items, key, modifiers);
}

bool barHotkeyAvailable(const AppSettings& settings, const QList<QuickItem>& items, const QString& key,
    const QList<ShortcutModifier>& modifiers)
{
    if (sameCombination(key, modifiers, settings.panelHotkeyKey, settings.panelHotkeyMods))
        return false;
    return !clashesWithItemShortcut(items, key, modifiers);
}

bool panelKeyAvailable(const QList<QuickItem>& items, const QString& itemId, const QString& key)
{
    for (const QuickItem& item : items) {
        // The item's own row is left out by id, so pressing the key it already has passes; the
        // same key on another row fails, whether that row is visible or hidden.
        if (item.id != itemId && item.panelKey == key)
            return false;
    }
    return true;
}

bool itemShortcutAvailable(const QList<QuickItem>& items, const QString& itemId, const QString& key,
    const QList<ShortcutModifier>& modifiers)
{
    for (const QuickItem& item : items) {
        if (item.id != itemId && sameCombination(key, modifiers, item.globalKey, item.globalModifiers))
            return false;
    }
    return true;
}

QString conflictsText(const QStringList& conflicts, bool unavailable)
{
    // Unavailability wins over the list: with no global hotkeys on offer, individual conflicts are
    // not reported.
    if (unavailable)
        return HotkeyManager::unavailableSentence();
    if (conflicts.isEmpty())
        return {};
    return QStringLiteral("Taken by another app: ") + conflicts.join(QStringLiteral(", "))
        + QStringLiteral(" — pick a different combination.");
}

QuickPanelTabModel::Services QuickPanelTabModel::defaultServices()
{
    Services s;
    s.restylePanel = [](ActionRunner& runner) {
        // The old panel is dropped first, so that preload() builds one in the new style.
        QuickPanel::invalidate();
        QuickPanel::preload(runner);
    };
    // The manager is looked up when a recording starts, not when the services are put together.
    s.releaseHotkeys = [] { HotkeyManager::shared().unregisterAll(); };
    return s;
}

// items_ starts empty. Until reload() runs, the row checks refuse any index and the application
// hotkey checks see no item shortcuts to clash with.
QuickPanelTabModel::QuickPanelTabModel(ActionRunner& runner, Services services, QObject* parent)
    : QObject(parent)
    , runner_(runner)
    , services_(std::move(services))
{
    connect(&runner_.store(), &PresetStore::settingsChanged, this, &QuickPanelTabModel::settingsChanged);
    // The table is read when the tab comes on screen; another program's version of presets.json,
    // taken in while it shows, is read at once, so an edit here never writes older rows back.
    connect(&runner_.store(), &PresetStore::outsideChangeTaken, this, &QuickPanelTabModel::reload);
}

QuickPanelTabModel::QuickPanelTabModel(ActionRunner& runner, QObject* parent)
    : QuickPanelTabModel(runner, defaultServices(), parent)
{
}

const AppSettings& QuickPanelTabModel::settings() const
{
    // This refers to the store's own settings, which is why the writers below edit a copy and
    // return it through setSettings().
    return runner_.store().settings();
}

void QuickPanelTabModel::reload()
{
    items_ = runner_.store().effectiveQuickItems();
    Q_EMIT itemsChanged();
}

QString QuickPanelTabModel::label(int index) const
{
    if (index < 0 || index >= items_.size())
        return {};
    return runner_.store().label(items_[index]);
}

bool QuickPanelTabModel::panelHotkeyAvailable(
    const QString& key, const QList<ShortcutModifier>& modifiers) const
{
    // The namespace is needed: inside the class the member of the same name hides the free
    // function.
    return larkspan::panelHotkeyAvailable(settings(), items_, key, modifiers);
}

bool QuickPanelTabModel::barHotkeyAvailable(
    const QString& key, const QList<ShortcutModifier>& modifiers) const
{
    return larkspan::barHotkeyAvailable(settings(), items_, key, modifiers);
}

bool QuickPanelTabModel::panelKeyAvailable(int index, const QString& key) const
{
    if (index < 0 || index >= items_.size())
        return false;
    return larkspan::panelKeyAvailable(items_, items_[index].id, key);
}

bool QuickPanelTabModel::itemShortcutAvailable(
    int index, const QString& key, const QList<ShortcutModifier>& modifiers) const
{
    if (index < 0 || index >= items_.size())
        return false;
    return larkspan::itemShortcutAvailable(items_, items_[index].id, key, modifiers);
}

void QuickPanelTabModel::changeSettings(const std::function<void(AppSettings&)>& change)
{
    // The change is made on a full copy of the current settings, so the fields it leaves alone
    // keep their stored values.
    AppSettings s = settings();
    change(s);
    runner_.store().setSettings(s);
    runner_.store().save();
}

void QuickPanelTabModel::writePanelHotkey(const RecordedShortcut& shortcut)
{
    AppSettings s = settings();
    s.panelHotkeyKey = shortcut.key;
    s.panelHotkeyMods = shortcut.modifiers;
    persistShortcuts(s);
}

void QuickPanelTabModel::writeBarHotkey(const RecordedShortcut& shortcut)
{
    AppSettings s = settings();
    s.barHotkeyKey = shortcut.key;
    s.barHotkeyMods = shortcut.modifiers;
    persistShortcuts(s);
}

void QuickPanelTabModel::persistShortcuts(AppSettings s)
{
    const AppSettings defaults;
    // An empty key means the recorder was cleared. Key and modifiers are then both replaced, so a
    // default key is never paired with leftover modifiers.
    if (s.panelHotkeyKey.isEmpty()) {
        s.panelHotkeyKey = defaults.panelHotkeyKey;
        s.panelHotkeyMods = defaults.panelHotkeyMods;
    }
    if (s.barHotkeyKey.isEmpty()) {
        s.barHotkeyKey = defaults.barHotkeyKey;
        s.barHotkeyMods = defaults.barHotkeyMods;
    }
    runner_.store().setSettings(s);
    runner_.store().save();
    runner_.rebuildHotkeys();
}

void QuickPanelTabModel::storeItems()
{
    // Listeners are told before the store is written: they should read the edited rows from
    // items(), since the store still holds the earlier ones.
    Q_EMIT itemsChanged();
    runner_.store().saveQuickItems(items_);
    runner_.rebuildHotkeys();
}

void QuickPanelTabModel::setItemVisible(int index, bool visible)
{
    if (index < 0 || index >= items_.size())
        return;
    items_[index].visible = visible;
    storeItems();
}

void QuickPanelTabModel::setItemPanelKey(int index, const QString& key)
{
    if (index < 0 || index >= items_.size())
        return;
    items_[index].panelKey = key;
    storeItems();
}

void QuickPanelTabModel::setItemShortcut(int index, const RecordedShortcut& shortcut)
{
    if (index < 0 || index >= items_.size())
        return;
    // A cleared shortcut is stored as it comes, with an empty key; unlike the application hotkeys,
    // an item has no default to fall back on.
    items_[index].globalKey = shortcut.key;
    items_[index].globalModifiers = shortcut.modifiers;
    storeItems();
}

void QuickPanelTabModel::move(int index, int step)
{
    // With three items, moving row 2 by 1 gives target 3, and moving row 0 by -1 gives target -1;
    // both return without a save or a rebuild.
    const int target = index + step;
    if (index < 0 || index >= items_.size() || target < 0 || target >= items_.size())
        return;
    items_.swapItemsAt(index, target);
    storeItems();
}

void QuickPanelTabModel::setGlobalHotkeyEnabled(bool enabled)
{
    changeSettings([enabled](AppSettings& s) { s.globalHotkeyEnabled = enabled; });
    runner_.rebuildHotkeys();
}

void QuickPanelTabModel::setPanelStyle(const QString& style)
{
    // The style is stored before the restyle below, because the panel is rebuilt from the stored
    // setting. Capturing by reference is fine as changeSettings() runs the change before it
    // returns.
    changeSettings([&style](AppSettings& s) { s.quickPanelStyle = style; });
    if (services_.restylePanel)
        services_.restylePanel(runner_);
}

void QuickPanelTabModel::setSurfaceOnArrival(bool on)
{
    // No hotkey depends on this switch, so saving is enough and nothing is registered again.
    changeSettings([on](AppSettings& s) { s.surfaceOnArrival = on; });
}

void QuickPanelTabModel::setQuestionRadar(bool on)
{
    changeSettings([on](AppSettings& s) { s.questionRadar = on; });
    // The radar polls from its own queue and reads its own copy of the setting.
    QuestionRadar& radar = services_.radar ? *services_.radar : QuestionRadar::shared();
    // The radar's own copy is updated before sync(), so that sync() works from the new value.
    radar.setAllowed(on);
    radar.sync();
}

void QuickPanelTabModel::recordingStarted()
{
    if (services_.releaseHotkeys)
        services_.releaseHotkeys();
}

void QuickPanelTabModel::recordingEndedWithoutWrite()
{
    // The writing methods rebuild the hotkeys themselves, so this is only for a recording that
    // stored nothing; calling it after a write would register them a second time.
    runner_.rebuildHotkeys();
}

} // namespace larkspan
