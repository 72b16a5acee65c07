#include "platform/sim/scenario.h"

namespace larkspan::sim {

LoadedScenario loadScenario(const QString& path)
{
    return { nullptr,
        QStringLiteral("The scenario file %1 cannot be used: the simulated desktop is not built yet.")
            .arg(path) };
}

} // namespace larkspan::sim
