#pragma once

#include <QtGlobal>

namespace larkspan {

// The port the application's endpoint listens on: LARKSPAN_ENDPOINT_PORT when it holds a port
// number (the same variable larkspan-mcp reads to find it), else the endpoint's own.
quint16 endpointPortFromEnvironment();

} // namespace larkspan
