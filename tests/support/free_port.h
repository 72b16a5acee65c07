#pragma once

#include <QHostAddress>
#include <QTcpServer>

namespace larkspan::testing {

// A local port nothing listens on at the moment (0 when none could be found), for an endpoint
// under test.
inline quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace larkspan::testing
