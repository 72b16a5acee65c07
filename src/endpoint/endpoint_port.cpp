/*
 * Takes the endpoint's port from the environment; an unset, non-numeric, zero or above-65535 value
 * falls back to localEndpointPort.
 */
#include "endpoint/endpoint_port.h"

#include "endpoint/routes.h"

#include <QString>

namespace larkspan {

quint16 endpointPortFromEnvironment()
{
    bool ok = false;
    const uint port = qEnvironmentVariable("LARKSPAN_ENDPOINT_PORT").trimmed().toUInt(&ok);
    return ok && port > 0 && port <= 65535 ? static_cast<quint16>(port) : localEndpointPort;
}

} // namespace larkspan
