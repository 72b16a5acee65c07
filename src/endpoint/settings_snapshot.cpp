#include "endpoint/settings_snapshot.h"

#include "engine/preset_store.h"

namespace larkspan {

SettingsSnapshot::SettingsSnapshot(PresetStore& store)
    : state_(std::make_shared<State>())
{
    // The state is shared with the connection, so a change that arrives while the snapshot is
    // being destroyed on another thread still writes to live memory.
    const auto copy = [state = state_, &store] {
        const AppSettings& settings = store.settings();
        state->agentAccess = settings.agentAccess;
        state->agentsMustStage = settings.agentsMustStage;
    };
    copy();
    watch_ = QObject::connect(&store, &PresetStore::settingsChanged, &store, copy);
}

SettingsSnapshot::~SettingsSnapshot()
{
    QObject::disconnect(watch_);
}

} // namespace larkspan
