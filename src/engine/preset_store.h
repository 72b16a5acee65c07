#pragma once

#include "engine/app_settings.h"
#include "engine/preset.h"
#include "engine/quick_item.h"
#include "platform/clock.h"
#include "platform/dispatch.h"

#include <functional>
#include <memory>
#include <optional>
#include <QList>
#include <QObject>
#include <QString>

namespace larkspan {

// The owner of presets.json: the host's saved messages and every setting. It loads once when
// created (setting a damaged file aside, importing the earlier tool's messages once, or seeding
// the starters), saves whole and atomically on request, and answers the questions many parts ask
// about presets and quick items. Main thread only.
class PresetStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<larkspan::Preset> presets READ presets WRITE setPresets NOTIFY presetsChanged)
    Q_PROPERTY(larkspan::AppSettings settings READ settings WRITE setSettings NOTIFY settingsChanged)

public:
    // Where the store's files are. Each folder is asked for on every use, so the data folder is
    // created again should it vanish while the application runs.
    struct Locations {
        std::function<QString()> dataFolder; // holds presets.json
        std::function<QString()> home; // holds the earlier tool's ".pellamore/messages.json"
        static Locations standard();
    };

    explicit PresetStore(QObject* parent = nullptr);
    PresetStore(Clock& clock, Locations locations, QObject* parent = nullptr);
    ~PresetStore() override; // writes what saveSoon() still holds

    const QList<Preset>& presets() const { return presets_; }
    void setPresets(const QList<Preset>& presets);
    const AppSettings& settings() const { return settings_; }
    void setSettings(const AppSettings& settings);

    // Set when presets.json could not be read; shown once at start-up.
    const std::optional<QString>& loadWarning() const { return loadWarning_; }
    // True for the rest of the run once an unreadable file could not be set aside: save() then
    // writes nothing, so that file is never overwritten.
    bool saveDisabled() const { return saveDisabled_; }

    // Writes settings and presets whole and atomically. A failure is dropped; the next save
    // tries again.
    void save();
    // For a field that writes through on every keystroke: the file follows within
    // `saveSoonDelay`, written by a worker from the state of that moment, so a burst of changes
    // costs the main thread nothing and the disk one write. save(), flush(), the application's
    // quit and the store's end write what is still waiting.
    void saveSoon();
    // Writes a waiting change now and returns once every write has reached the file.
    void flush();
    static constexpr double saveSoonDelay = 0.25;

    // The first preset with exactly that id (case-sensitive).
    std::optional<Preset> preset(const QString& id) const;
    // The label to show for a row: the preset's label or the action's name, else what it names.
    QString label(const QuickItem& item) const;
    // The rows the Quick Panel, its hotkeys and its settings tab use: the stored rows that still
    // name something, then a row for every unlisted preset (with the first free digit key), then
    // every unlisted offered host action, hidden. Computed afresh; changes nothing.
    QList<QuickItem> effectiveQuickItems() const;
    // Whether the row can fire now; see isLiveQuickItem.
    bool isLive(const QuickItem& item) const;
    // Replaces the stored rows whole and saves.
    void saveQuickItems(const QList<QuickItem>& items);

    // The three messages a first start begins with.
    static QList<Preset> starterPresets();

    QString filePath() const;

Q_SIGNALS:
    void presetsChanged();
    void settingsChanged();

private:
    void load();
    bool migrateFromLegacy();
    dispatch::SerialQueue& writer();

    Clock& clock_;
    Locations locations_;
    QList<Preset> presets_;
    AppSettings settings_;
    std::optional<QString> loadWarning_;
    bool saveDisabled_ = false;
    // Writes happen on this queue, in the order they were asked for.
    std::unique_ptr<dispatch::SerialQueue> writer_;
    std::optional<dispatch::Cancellable> pendingSave_;
};

// Whether a Quick Panel row can fire: a preset's row while the preset it names has text, a host
// action's row while that action exists. The panel and the hotkeys offer only live rows.
bool isLiveQuickItem(const QuickItem& item, const QList<Preset>& presets);

} // namespace larkspan
