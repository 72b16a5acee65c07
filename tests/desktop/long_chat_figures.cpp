// Figures, not assertions: what one send costs in a call whose chat is empty and in one whose chat
// already holds 500 messages, in accessibility calls, bus messages and seconds. The goal is that
// the long chat costs at most one and a half times the empty one.

#include "desktop_session.h"
#include "meeting/meet_engine.h"
#include "meeting/selector_store.h"
#include "platform/linux/atspi_backend.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace larkspan::testing {

namespace {

struct Cost {
    double seconds = 0;
    quint64 calls = 0;
    quint64 messages = 0;
};

// A send into the call as the page was opened; the chat panel is opened first by a dry run, so
// both figures are of the same send: panel open, text pasted, transcript searched.
Cost sendInto(const QString& fragment, const QString& text)
{
    EXPECT_TRUE(browser().start(true, fragment));
    MeetEngine warm(SelectorStore::load(), realDesktop());
    EXPECT_TRUE(waitFor(20, [&] { return warm.isAvailable(); }));
    EXPECT_TRUE(warm.send(text, {}, true).ok);

    auto& backend = static_cast<platform::AtspiBackend&>(*realDesktop()->accessibility());
    const quint64 calls = backend.elementCalls();
    const quint64 messages = backend.busCalls();
    const auto start = std::chrono::steady_clock::now();
    MeetEngine engine(SelectorStore::load(), realDesktop());
    const EngineResult result = engine.send(text, {}, false);
    Cost cost { secondsSince(start), backend.elementCalls() - calls, backend.busCalls() - messages };
    EXPECT_EQ(result.message, QStringLiteral("Sent to Google Meet chat"));
    return cost;
}

} // namespace

TEST(LongChatBench, ASendIntoA500MessageChatAgainstAnEmptyOne)
{
    const Cost empty = sendInto({}, QStringLiteral("Into an empty chat"));
    const Cost full = sendInto(QStringLiteral("messages=500"), QStringLiteral("Into a chat of 500"));
    std::printf("[measured] send, empty chat: %.2f s, %llu accessibility calls, %llu bus messages\n",
        empty.seconds, static_cast<unsigned long long>(empty.calls),
        static_cast<unsigned long long>(empty.messages));
    std::printf("[measured] send, 500 messages: %.2f s, %llu accessibility calls, %llu bus messages\n",
        full.seconds, static_cast<unsigned long long>(full.calls),
        static_cast<unsigned long long>(full.messages));
    std::printf("[measured] 500 messages against empty: %.2f× the calls, %.2f× the time\n",
        double(full.calls) / double(qMax<quint64>(empty.calls, 1)),
        full.seconds / qMax(empty.seconds, 0.001));
    browser().kill();
}

} // namespace larkspan::testing
