#pragma once

#include "engine/app_settings.h"
#include "engine/quick_item.h"
#include "panels/shortcut_recorder_press.h"

#include <functional>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace larkspan {

class ActionRunner;
class QuestionRadar;

// Two combinations are the same when their keys are the same text and their modifiers the same
// set, whatever the order.
bool sameCombination(const QString& keyA, const QList<ShortcutModifier>& modsA, const QString& keyB,
    const QList<ShortcutModifier>& modsB);

// The four availability checks of the tab's recorders, over the stored settings and the table
// being edited. The application hotkeys clash with each other (as stored, switch on or off) and
// with any item's global shortcut; a panel key only with another item's identical key; an item's
// global shortcut only with another item's.
bool panelHotkeyAvailable(const AppSettings& settings, const QList<QuickItem>& items, const QString& key,
    const QList<ShortcutModifier>& modifiers);
bool barHotkeyAvailable(const AppSettings& settings, const QList<QuickItem>& items, const QString& key,
    const QList<ShortcutModifier>& modifiers);
bool panelKeyAvailable(const QList<QuickItem>& items, const QString& itemId, const QString& key);
bool itemShortcutAvailable(const QList<QuickItem>& items, const QString& itemId, const QString& key,
    const QList<ShortcutModifier>& modifiers);

// "Taken by another app: A, B — pick a different combination."; empty without conflicts.
// Where the desktop offers no global hotkeys at all, the sentence telling what to bind instead.
QString conflictsText(const QStringList& conflicts, bool unavailable = false);

// The Quick Panel tab's state and commands: the application hotkeys, the panel style, the
// quick-item table and the radar switch. Every write saves at once; every write that touches a
// shortcut or the table re-registers the hotkeys, once per change. Main thread only.
class QuickPanelTabModel : public QObject {
    Q_OBJECT

public:
    struct Services {
        // Discards the Quick Panel and builds it again, hidden, in the stored style.
        std::function<void(ActionRunner&)> restylePanel;
        // The radar the switch starts and stops; the application's own when none.
        QuestionRadar* radar = nullptr;
        // Lets go of the application's global hotkeys while a recorder records, so a combination
        // we hold reaches the recorder instead of its action. The write's rebuild (or one
        // rebuild when nothing was written) takes them again.
        std::function<void()> releaseHotkeys;
    };
    // The application's own: QuickPanel::invalidate() then preload(), QuestionRadar::shared() (at use),
    // HotkeyManager::shared().unregisterAll().
    static Services defaultServices();

    QuickPanelTabModel(ActionRunner& runner, Services services, QObject* parent = nullptr);
    explicit QuickPanelTabModel(ActionRunner& runner, QObject* parent = nullptr);

    ActionRunner& runner() const { return runner_; }
    const AppSettings& settings() const;

    // The table, loaded afresh each time the tab comes on screen.
    void reload();
    const QList<QuickItem>& items() const { return items_; }
    QString label(int index) const;

    // The recorders' checks.
    bool panelHotkeyAvailable(const QString& key, const QList<ShortcutModifier>& modifiers) const;
    bool barHotkeyAvailable(const QString& key, const QList<ShortcutModifier>& modifiers) const;
    bool panelKeyAvailable(int index, const QString& key) const;
    bool itemShortcutAvailable(int index, const QString& key, const QList<ShortcutModifier>& modifiers) const;

    // One recorder write each: key and modifiers together, an empty key for a clear.
    void writePanelHotkey(const RecordedShortcut& shortcut);
    void writeBarHotkey(const RecordedShortcut& shortcut);
    void setItemVisible(int index, bool visible);
    void setItemPanelKey(int index, const QString& key);
    void setItemShortcut(int index, const RecordedShortcut& shortcut);
    // Swaps the item with its neighbour `step` away; nothing past either end.
    void move(int index, int step);
    // Stores these settings with the default application hotkeys where a key is empty, saves,
    // re-registers.
    void persistShortcuts(AppSettings settings);

    void setGlobalHotkeyEnabled(bool enabled);
    void setPanelStyle(const QString& style);
    void setSurfaceOnArrival(bool on);
    void setQuestionRadar(bool on);

    // A recorder started or stopped without writing.
    void recordingStarted();
    void recordingEndedWithoutWrite();

Q_SIGNALS:
    void itemsChanged();
    void settingsChanged();

private:
    void changeSettings(const std::function<void(AppSettings&)>& change);
    void storeItems();

    ActionRunner& runner_;
    Services services_;
    QList<QuickItem> items_;
};

} // namespace larkspan
