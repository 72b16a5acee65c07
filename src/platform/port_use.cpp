#include "platform/port_use.h"

#include <QFile>
#include <QList>

namespace larkspan::platform {

namespace {

// The kernel's socket states, as the tables write them.
constexpr int stateEstablished = 0x01;
constexpr int stateSynSent = 0x02;
constexpr int stateListen = 0x0A;

QByteArray readTable(const char* path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

PortUse portUseFromTable(const QByteArray& table, quint16 port)
{
    PortUse found = PortUse::unknown;
    for (const QByteArray& line : table.split('\n')) {
        // "  0: 0100007F:C0A5 00000000:0000 0A …": the local address, the remote one, the state.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 4 || !fields[0].endsWith(':'))
            continue;
        const QByteArray& local = fields[1];
        const qsizetype colon = local.lastIndexOf(':');
        bool portOk = false;
        bool stateOk = false;
        const uint localPort = local.mid(colon + 1).toUInt(&portOk, 16);
        const int state = fields[3].toInt(&stateOk, 16);
        if (colon < 0 || !portOk || !stateOk || localPort != port)
            continue;
        if (state == stateListen)
            return PortUse::listening;
        if (state == stateEstablished || state == stateSynSent)
            found = PortUse::connection;
        else if (found == PortUse::unknown)
            found = PortUse::closing;
    }
    return found;
}

PortUse portUse(quint16 port)
{
    return portUseFromTable(readTable("/proc/net/tcp") + readTable("/proc/net/tcp6"), port);
}

} // namespace larkspan::platform
