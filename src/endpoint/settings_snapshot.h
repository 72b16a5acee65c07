#pragma once

#include <atomic>
#include <memory>
#include <QMetaObject>

namespace larkspan {

class PresetStore;

// The two switches the endpoint checks on nearly every request, copied out of the preset store
// whenever its settings change, so the endpoint's threads read them without waiting for the
// main thread: a busy interface never slows an agent's request down. Made on the store's
// thread; read from any.
class SettingsSnapshot {
public:
    explicit SettingsSnapshot(PresetStore& store);
    ~SettingsSnapshot();
    SettingsSnapshot(const SettingsSnapshot&) = delete;
    SettingsSnapshot& operator=(const SettingsSnapshot&) = delete;

    bool agentAccess() const { return state_->agentAccess; }
    bool agentsMustStage() const { return state_->agentsMustStage; }

private:
    struct State {
        std::atomic<bool> agentAccess { false };
        std::atomic<bool> agentsMustStage { false };
    };
    std::shared_ptr<State> state_;
    QMetaObject::Connection watch_;
};

} // namespace larkspan
