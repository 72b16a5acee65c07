/*
 * Compares the whole text startupNotice() returns with a table of five cases. The text has three
 * parts: how Larkspan is running (tray, no tray, no display), the state of its endpoint, and how
 * to stop it. The inputs are two flags and a LocalAPI::Status, which carries the port and, in the
 * waiting cases, what keeps the port taken.
 */
#include "shell/startup_notice.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

using State = LocalAPI::Status::State;

TEST(StartupNotice, SaysWhereLarkspanIsAndHowToStopItInOneLine)
{
    const LocalAPI::Status listening { State::listening, 49317, {} };
    // This status and the two after it share state, port and error text and differ only in
    // PortUse, so that value alone picks the reason given in the notice. The error text appears in
    // none of the expected lines.
    const LocalAPI::Status waiting { State::waitingForPort, 49317, "The bound address is already in use",
        platform::PortUse::listening };
    const LocalAPI::Status closing { State::waitingForPort, 49317, "The bound address is already in use",
        platform::PortUse::closing };
    const LocalAPI::Status notClosed { State::waitingForPort, 49317, "The bound address is already in use",
        platform::PortUse::notClosedYet };
    const struct {
        const char* what;
        // In order: whether there is a display, whether there is a tray, and the endpoint's
        // status.
        StartupNoticeInputs in;
        // Neighbouring literals join without a break, so each entry is one line.
        QString line;
    } cases[] = {
        { "tray", { true, true, listening },
            "Larkspan is running in the tray, its endpoint on 127.0.0.1:49317. To stop it, choose Quit "
            "Larkspan in its tray menu or press Ctrl+C here." },
        { "no tray on this desktop", { true, false, listening },
            "Larkspan is running without a tray icon (this desktop shows none): start larkspan again to "
            "open it, its endpoint on 127.0.0.1:49317. To stop it, press Ctrl+C here." },
        { "no display, port taken", { false, false, waiting },
            "Larkspan is running without a display, so no windows or tray icon, its endpoint waiting for "
            "127.0.0.1:49317, where another program listens. To stop it, press Ctrl+C here." },
        { "no display, port kept for a closed connection", { false, false, closing },
            "Larkspan is running without a display, so no windows or tray icon, its endpoint waiting for "
            "127.0.0.1:49317, which a connection that just closed holds for up to a minute. To stop it, "
            "press "
            "Ctrl+C here." },
        { "no display, port kept by a connection not closed yet", { false, false, notClosed },
            "Larkspan is running without a display, so no windows or tray icon, its endpoint waiting for "
            "127.0.0.1:49317, which a connection another program has not closed yet holds. To stop it, "
            "press Ctrl+C here." },
    };
    for (const auto& c : cases) {
        const QString line = startupNotice(c.in);
        EXPECT_EQ(line, c.line) << c.what;
        EXPECT_FALSE(line.contains(u'\n')) << c.what;
    }
}

} // namespace
} // namespace larkspan
