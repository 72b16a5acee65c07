#pragma once

#include <QJsonArray>

namespace larkspan::mcp {

// The twelve tools as "tools/list" hands them to the agent, in order: names, descriptions and
// input schemas are what the agent reads to choose a tool. Built on first use (the program calls
// it once at start-up) and never changed.
const QJsonArray& tools();

} // namespace larkspan::mcp
