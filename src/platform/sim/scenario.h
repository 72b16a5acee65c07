#pragma once

#include "platform/desktop.h"

#include <memory>
#include <QString>

namespace larkspan::sim {

struct LoadedScenario {
    std::shared_ptr<platform::Desktop> desktop; // none when the file could not be used
    QString error; // one sentence naming the file and the problem
};

// Builds the simulated desktop a scenario file describes.
LoadedScenario loadScenario(const QString& path);

} // namespace larkspan::sim
