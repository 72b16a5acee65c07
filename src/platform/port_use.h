#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace larkspan::platform {

// What holds a local TCP port that could not be bound, as this machine's socket table says.
enum class PortUse {
    unknown, // nothing in the table explains it
    listening, // another program listens on it
    // An outgoing connection of this computer's has it as its own port: the system hands ports of
    // its outgoing range (which 49317 lies in) to connections.
    connection,
    // The other end of a connection on it has closed, but the program that holds it has not closed
    // its own end (CLOSE-WAIT): the port stays taken until that program does, however long.
    notClosedYet,
    // A connection on it is being closed (its last packets are still on their way).
    ending,
    // A connection that used it has closed and the system keeps the port for it a while (its
    // TIME-WAIT, about a minute).
    closing,
};

// From the text of /proc/net/tcp or /proc/net/tcp6 (any number of them, one after the other):
// a listener wins over an open connection, then one not closed yet, one being closed, and last
// one that has closed.
PortUse portUseFromTable(const QByteArray& table, quint16 port);

// As this machine's tables say now.
PortUse portUse(quint16 port);

} // namespace larkspan::platform
