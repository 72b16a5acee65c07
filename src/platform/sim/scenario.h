#pragma once

#include "platform/desktop.h"
#include "platform/sim/world.h"

#include <memory>
#include <QByteArray>
#include <QString>

namespace larkspan::sim {

struct LoadedScenario {
    std::shared_ptr<platform::Desktop> desktop; // none when the file could not be used
    QString error; // one sentence naming the file and the problem
};

// Builds the simulated desktop a scenario file describes:
//   {"selectors": path (beside the scenario; default: the shipped selectors.json),
//    "transcript": path (relative to the working folder) that gets one line per posted message,
//    "trusted": bool, "windowListReadable": bool,
//    "applications": [{"kind": "zoom" | "meet" | "streamDeck" | "other", options…}, …] in the
//        workspace's order,
//    "front": bundle id of the application in front,
//    "faults": [{"element": tag, "press": "error"|"ignored", "value": "ignored"|"altered"|"refused",
//                "paste": "ignored", "noSize": bool, "timeout": true | [attribute, …]},
//               {"application": bundle id, "hung": bool}]}
LoadedScenario loadScenario(const QString& path);
LoadedScenario loadScenarioJson(const QByteArray& json, const QString& path);

// The Stream Deck application: installed or not, running or not, quitting this long after it is
// asked to (negative: never). Answers its process identifier, 0 when not running.
ProcessId addStreamDeck(World& world, bool running, bool installed, double quitDelay);

} // namespace larkspan::sim
