#pragma once

#include "endpoint/endpoint_backend.h"

#include <memory>
#include <mutex>
#include <QList>
#include <QMetaObject>

namespace larkspan {

class PresetStore;

// The saved messages as "/presets" lists them, copied out of the preset store whenever they
// change, so the endpoint's reading thread answers that route at once instead of queueing it
// for the main thread: a listing asked for hundreds of times a second, or while the interface
// is busy, never waits on it. Made on the store's thread; read from any.
class PresetListSnapshot {
public:
    explicit PresetListSnapshot(PresetStore& store);
    ~PresetListSnapshot();
    PresetListSnapshot(const PresetListSnapshot&) = delete;
    PresetListSnapshot& operator=(const PresetListSnapshot&) = delete;

    // Every saved message in stored order, as the store held them after its latest change.
    QList<EndpointBackend::Preset> presets() const;
    // What "/presets" answers with for them, made once per change.
    QByteArray listJSON() const;

private:
    struct State {
        mutable std::mutex mutex;
        QList<EndpointBackend::Preset> presets; // shared, so a copy costs a counter
        QByteArray listJSON; // likewise
    };
    std::shared_ptr<State> state_;
    QMetaObject::Connection watch_;
};

} // namespace larkspan
