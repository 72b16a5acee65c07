#include "endpoint/preset_list_snapshot.h"

#include "endpoint/app_routes.h"
#include "engine/preset_store.h"

namespace larkspan {

PresetListSnapshot::PresetListSnapshot(PresetStore& store)
    : state_(std::make_shared<State>())
{
    // The state is shared with the connection, so a change that arrives while the snapshot is
    // being destroyed on another thread still writes to live memory.
    const auto copy = [state = state_, &store] {
        QList<EndpointBackend::Preset> presets;
        presets.reserve(store.presets().size());
        for (const Preset& preset : store.presets())
            presets.append({ preset.id, preset.label, preset.text });
        QByteArray listJSON = appRoutes::presetsJSON(presets);
        std::lock_guard lock(state->mutex);
        state->presets = std::move(presets);
        state->listJSON = std::move(listJSON);
    };
    copy();
    watch_ = QObject::connect(&store, &PresetStore::presetsChanged, &store, copy);
}

PresetListSnapshot::~PresetListSnapshot()
{
    QObject::disconnect(watch_);
}

QList<EndpointBackend::Preset> PresetListSnapshot::presets() const
{
    std::lock_guard lock(state_->mutex);
    return state_->presets;
}

QByteArray PresetListSnapshot::listJSON() const
{
    std::lock_guard lock(state_->mutex);
    return state_->listJSON;
}

} // namespace larkspan
