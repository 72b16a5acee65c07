/*
 * Feeds hand-written socket tables to portUseFromTable and checks which use it reports for one
 * port. Rows count only by their local port, and when several match, the strongest use wins
 * wherever its row stands: listening, then connection, notClosedYet, ending and closing. With no
 * matching row the answer is unknown.
 */
#include "platform/port_use.h"

#include <gtest/gtest.h>

using namespace larkspan::platform;

// Lines as /proc/net/tcp and tcp6 write them; 49317 is C0A5.
TEST(PortUse, TheSocketTableSaysWhatHoldsThePort)
{
    const QByteArray header
        = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid\n";
    // The port is the hex after the colon: C0A5 is 12*4096 + 10*16 + 5 = 49317. State 0A in the st
    // column is a listening socket.
    const QByteArray listener
        = "   0: 00000000:C0A5 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000\n";
    const QByteArray outgoing
        = "   1: 0100007F:C0A5 5DB8D822:01BB 01 00000000:00000000 00:00000000 00000000  1000\n";
    const QByteArray timeWait
        = "   2: 0100007F:C0A5 0100007F:1F90 06 00000000:00000000 03:0000175B 00000000     0\n";
    // State 08 is CLOSE_WAIT: the other end has closed and the program here has not, unlike 06
    // above, TIME_WAIT, which the system keeps by itself.
    const QByteArray closeWait
        = "   5: 0100007F:C0A5 0100007F:1F90 08 00000000:00000000 00:00000000 00000000  1000\n";
    const QByteArray finWait
        = "   6: 0100007F:C0A5 0100007F:1F90 05 00000000:00000000 00:00000000 00000000     0\n";
    const QByteArray otherPort
        = "   3: 0100007F:C0A6 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000\n";
    // An IPv6 address takes 32 hex digits instead of 8, so the port stands further along the row.
    const QByteArray sixListener = "   0: 00000000000000000000000000000000:C0A5 "
                                   "00000000000000000000000000000000:0000 0A 00000000:00000000\n";
    // The local port is 9C40, 40000; C0A5 is only the remote end, so this row must not count.
    const QByteArray remoteIsThePort = "   4: 0100007F:9C40 0100007F:C0A5 01 00000000:00000000\n";

    const struct {
        const char* what;
        QByteArray table;
        PortUse use;
    } cases[] = {
        { "nothing", header, PortUse::unknown },
        { "a listener elsewhere", header + otherPort, PortUse::unknown },
        { "a connection to that port is not on it", header + remoteIsThePort, PortUse::unknown },
        { "a closed connection the system keeps", header + timeWait, PortUse::closing },
        { "a connection being closed", header + timeWait + finWait, PortUse::ending },
        { "a connection its program has not closed", header + finWait + closeWait + timeWait,
            PortUse::notClosedYet },
        { "an outgoing connection", header + timeWait + closeWait + outgoing, PortUse::connection },
        { "a listener wins", header + outgoing + listener, PortUse::listening },
        { "an IPv6 listener", header + sixListener, PortUse::listening },
        { "garbage", "0A C0A5\n:\n   9: nonsense 00 zz\n", PortUse::unknown },
    };
    for (const auto& c : cases)
        EXPECT_EQ(portUseFromTable(c.table, 49317), c.use) << c.what;
}
