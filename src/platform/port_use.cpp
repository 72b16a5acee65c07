/*
 * Finds out what occupies a TCP port by parsing the kernel's socket tables as text. portUse()
 * joins the IPv4 and IPv6 tables and passes them to portUseFromTable(), which turns each row on
 * that port into a PortUse and keeps the heaviest one. The parser itself opens no file, so its
 * result depends only on the text and the port.
 */
#include "platform/port_use.h"

#include <QFile>
#include <QList>

namespace larkspan::platform {

namespace {

// The kernel's socket states, as the tables write them.
constexpr int stateEstablished = 0x01;
constexpr int stateSynSent = 0x02;
constexpr int stateSynReceived = 0x03;
constexpr int stateTimeWait = 0x06;
constexpr int stateCloseWait = 0x08;
constexpr int stateListen = 0x0A;

PortUse useOfState(int state)
{
    switch (state) {
    case stateListen:
        return PortUse::listening;
    case stateEstablished:
    case stateSynSent:
    case stateSynReceived:
        return PortUse::connection;
    case stateCloseWait:
        return PortUse::notClosedYet;
    case stateTimeWait:
        return PortUse::closing;
    default:
        // Every state number not named above lands here, so an unfamiliar one still counts as a
        // use of the port.
        return PortUse::ending;
    }
}

// Which of two uses explains the port better: the one that holds it the longest.
int weight(PortUse use)
{
    switch (use) {
    case PortUse::listening:
        return 5;
    case PortUse::connection:
        return 4;
    case PortUse::notClosedYet:
        return 3;
    case PortUse::ending:
        return 2;
    case PortUse::closing:
        return 1;
    case PortUse::unknown:
        break;
    }
    return 0;
}

QByteArray readTable(const char* path)
{
    QFile file(QString::fromLatin1(path));
    // A table that cannot be opened reads as empty, so the other one still gives an answer.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

PortUse portUseFromTable(const QByteArray& table, quint16 port)
{
    PortUse found = PortUse::unknown;
    for (const QByteArray& line : table.split('\n')) {
        // "  0: 0100007F:C0A5 00000000:0000 0A …": the local address, the remote one, the state.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Skips the heading row, which comes up again where the second table begins, and the empty
        // piece after a final newline.
        if (fields.size() < 4 || !fields[0].endsWith(':'))
            continue;
        const QByteArray& local = fields[1];
        const qsizetype colon = local.lastIndexOf(':');
        bool portOk = false;
        bool stateOk = false;
        // The port is hexadecimal: "0100007F:C0A5" gives C0A5, which is 49317. Without a colon
        // this parses the whole field, and the `colon < 0` test below drops the row.
        const uint localPort = local.mid(colon + 1).toUInt(&portOk, 16);
        const int state = fields[3].toInt(&stateOk, 16);
        if (colon < 0 || !portOk || !stateOk || localPort != port)
            continue;
        const PortUse use = useOfState(state);
        // `unknown` weighs 0, so the first matching row always replaces it. A closing row (1)
        // followed by a listening one (5) ends as listening, in either order.
        if (weight(use) > weight(found))
            found = use;
    }
    return found;
}

PortUse portUse(quint16 port)
{
    return portUseFromTable(readTable("/proc/net/tcp") + readTable("/proc/net/tcp6"), port);
}

} // namespace larkspan::platform
