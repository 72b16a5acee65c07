// The Google Meet engine, unchanged, driving a real Chromium through the accessibility bus and
// X11: finding the call, a dry run, sends by paste and by typing, the command line, and the
// browser stopping or quitting under it.

#include "desktop_session.h"
#include "meeting/meet_engine.h"
#include "meeting/selector_store.h"
#include "meeting/zoom_engine.h"
#include "platform/linux/atspi_backend.h"
#include "platform/pasteboard_memory.h"
#include "temp_home.h"

#include <csignal>
#include <cstdio>
#include <future>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace larkspan::testing {

namespace {

using Steady = std::chrono::steady_clock;

// The engine's whole success sentence. The send checks compare it with the full result message,
// and the command line's output must be this text plus a newline, so a change of wording in the
// engine fails all of them.
const QString sent = QStringLiteral("Sent to Google Meet chat");

// The cast is unchecked: it holds because main asks for the "atspi" desktop before the tests run.
// The concrete type is needed for its call counters.
platform::AtspiBackend& backend()
{
    return static_cast<platform::AtspiBackend&>(*realDesktop()->accessibility());
}

// The real desktop with a pasteboard of its own that no browser can read: every paste misses,
// so the engine has to type.
class UnreadablePasteboardDesktop : public platform::Desktop {
public:
    // Shares ownership of the real desktop, so one wrapper can serve several engines in turn.
    explicit UnreadablePasteboardDesktop(std::shared_ptr<platform::Desktop> real)
        : real_(std::move(real))
    {
    }
    QString kind() const override { return real_->kind(); }
    QString description() const override { return real_->description(); }
    std::shared_ptr<ax::Backend> accessibility() override { return real_->accessibility(); }
    platform::Workspace& workspace() override { return real_->workspace(); }
    platform::WindowList& windowList() override { return real_->windowList(); }
    platform::EventPoster& events() override { return real_->events(); }
    // The one part not forwarded. The engine puts its text in this process's memory while the
    // browser reads the X11 clipboard, so Ctrl+V style pasting can't deliver the message; key
    // events still go through the real desktop.
    platform::Pasteboard& pasteboard() override { return pasteboard_; }
    larkspan::Clock& clock() override { return real_->clock(); }

private:
    std::shared_ptr<platform::Desktop> real_;
    platform::MemoryPasteboard pasteboard_;
};

// Whether the page reported this exact text as posted.
bool pagePosted(const QString& text)
{
    // Searches everything posted since the server started, not just the last message, so each
    // check needs a text no earlier one has sent. The wait covers a post that reaches the server
    // shortly after the engine returns.
    return waitFor(3, [&] { return pageServer().posted().contains(text); });
}

// The measured cost of one engine call, printed for the record.
struct Measured {
    EngineResult result;
    double seconds = 0;
    quint64 busCalls = 0;
    quint64 elementCalls = 0;
};

// The backend's counters run on from test to test, so the cost is a difference: 120 bus calls
// before and 150 after give 30. Other use of the same backend during the run would be counted too.
Measured measure(const std::function<EngineResult()>& run)
{
    const quint64 bus = backend().busCalls();
    const quint64 element = backend().elementCalls();
    const auto start = Steady::now();
    Measured m;
    m.result = run();
    m.seconds = secondsSince(start);
    m.busCalls = backend().busCalls() - bus;
    m.elementCalls = backend().elementCalls() - element;
    return m;
}

void record(const char* what, const Measured& m)
{
    std::printf("[measured] %s: %.2f s, %llu accessibility calls, %llu bus messages\n", what, m.seconds,
        static_cast<unsigned long long>(m.elementCalls), static_cast<unsigned long long>(m.busCalls));
}

} // namespace

// The check for no posts looks at the server's whole list, so it holds only while no earlier test
// in this process has posted anything.
TEST(ChromiumMeet, FindsTheCallAndPassesADryRun)
{
    ASSERT_TRUE(browser().ensureRunning());
    MeetEngine engine(SelectorStore::load(), realDesktop());
    EXPECT_TRUE(engine.isAvailable());
    EXPECT_EQ(engine.browser()->bundleId, QStringLiteral("org.chromium.Chromium"));

    // The last argument makes it a dry run: the text must not reach the page, though the result is
    // ok.
    const Measured dry = measure([&] { return engine.send(QStringLiteral("unused"), {}, true); });
    record("dry run", dry);
    EXPECT_TRUE(dry.result.ok) << dry.result.message.toStdString();
    EXPECT_TRUE(dry.result.message.startsWith(QStringLiteral("Test passed")));
    EXPECT_TRUE(pageServer().posted().isEmpty());

    // The call's window is the browser's X11 window: raising it finds it by its bounds.
    EXPECT_EQ(ax::performAction(engine.meetWindow(), QStringLiteral("AXRaise")), ax::Error::success);
    EXPECT_EQ(realDesktop()->workspace().frontmostApplication(), engine.browser());

    const QString report = engine.diagnose();
    EXPECT_TRUE(report.contains(QStringLiteral("AX trusted: true"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("callIsLive(): true"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("page contents: none"))) << report.toStdString();
}

TEST(ChromiumMeet, SendsByPaste)
{
    ASSERT_TRUE(browser().ensureRunning());
    MeetEngine engine(SelectorStore::load(), realDesktop());
    const QString text = QStringLiteral("Welcome, everyone — pasted");
    const Measured send = measure([&] { return engine.send(text, {}, false); });
    record("send by paste", send);
    EXPECT_EQ(send.result.message, sent);
    EXPECT_TRUE(pagePosted(text));
}

TEST(ChromiumMeet, TypesWhenThePasteCannotLand)
{
    ASSERT_TRUE(browser().ensureRunning());
    auto typing = std::make_shared<UnreadablePasteboardDesktop>(realDesktop());
    // Characters no keymap holds (they go on a borrowed key), and a line break that must stay in
    // one message although the page shows it as a space.
    for (const QString& text :
        { QStringLiteral("Grüße, café — ✓ 日本語"), QStringLiteral("First line\nsecond line") }) {
        // A new engine for each text, so the second send starts without anything the first engine
        // learned; only the desktop is shared.
        MeetEngine engine(SelectorStore::load(), typing);
        const Measured send = measure([&] { return engine.send(text, {}, false); });
        record("send by typing", send);
        EXPECT_EQ(send.result.message, sent) << text.toStdString();
        EXPECT_TRUE(pagePosted(text)) << text.toStdString();
    }
}

TEST(ChromiumMeet, TheCommandLineSendsAPreset)
{
    ASSERT_TRUE(browser().ensureRunning());
    const QString text = QStringLiteral("Ten-minute break — back at :40");
    writeOnePreset(QStringLiteral("break"), QStringLiteral("Break"), text);

    QProcess cli;
    QProcessEnvironment environment = currentHome().environment();
    // This process runs with QT_QPA_PLATFORM set to xcb. Both variables are taken out so that the
    // command picks its desktop by itself, as it would from a user's shell.
    environment.remove(QStringLiteral("LARKSPAN_DESKTOP"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    cli.setProcessEnvironment(environment);
    const auto start = Steady::now();
    cli.start(binaryPath(QStringLiteral("larkspan")), { QStringLiteral("send"), QStringLiteral("break") });
    ASSERT_TRUE(cli.waitForFinished(60000));
    std::printf("[measured] larkspan send: %.2f s\n", secondsSince(start));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    // An exact match: any extra line on standard output fails the check, so diagnostics have to go
    // elsewhere.
    EXPECT_EQ(cli.readAllStandardOutput(), sent.toUtf8() + '\n');
    EXPECT_TRUE(pagePosted(text));
}

TEST(ChromiumMeet, ABrowserThatStopsAnsweringFailsWithinTheTimeouts)
{
    ASSERT_TRUE(browser().ensureRunning());
    MeetEngine engine(SelectorStore::load(), realDesktop());
    const qsizetype postedBefore = pageServer().posted().size();
    // A stopped process still exists but answers nothing, so calls to it run into their timeouts
    // instead of failing at once as they do for a dead one.
    browser().signal(SIGSTOP);
    const Measured send
        = measure([&] { return engine.send(QStringLiteral("Into a frozen browser"), {}, false); });
    // Has to come before ensureRunning() below: running() counts a stopped browser as running, so
    // nothing would restart it and the wait for the call would run out.
    browser().signal(SIGCONT);
    record("send to a stopped browser", send);
    EXPECT_FALSE(send.result.ok) << send.result.message.toStdString();
    EXPECT_LT(send.seconds, 40.0);
    // Once it answers again, so does the call.
    EXPECT_TRUE(browser().ensureRunning());
    // Counted after the browser has woken, so input that was queued while it was frozen and posted
    // on waking would show here as well.
    EXPECT_EQ(pageServer().posted().size(), postedBefore);
}

TEST(ChromiumMeet, ABrowserThatQuitsMidSendLeavesOnlyDeadElements)
{
    ASSERT_TRUE(browser().ensureRunning());
    MeetEngine engine(SelectorStore::load(), realDesktop());
    ASSERT_TRUE(engine.isAvailable());
    // Taken while the browser lives and kept past its death, to see what a stale element answers.
    const ax::Element window = engine.meetWindow();
    ASSERT_FALSE(window.isNull());

    // The send runs on a thread of its own so that this one can kill the browser in the middle of
    // it.
    auto sending = std::async(std::launch::async,
        [&] { return engine.send(QStringLiteral("Never arrives, the browser is gone"), {}, false); });
    // Long enough for the send to get going, but it must not be finished by then: a send that
    // completed within 700 ms would return ok and fail the check below.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    browser().kill();
    const EngineResult result = sending.get();
    EXPECT_FALSE(result.ok) << result.message.toStdString();

    EXPECT_EQ(ax::copyAttributeValue(window, QStringLiteral("AXTitle")).error, ax::Error::invalidElement);
    EXPECT_EQ(ax::performAction(window, QStringLiteral("AXPress")), ax::Error::invalidElement);
    // A fresh engine, so the answer comes from looking for the call again and not from what the
    // first engine held.
    MeetEngine after(SelectorStore::load(), realDesktop());
    EXPECT_FALSE(after.isAvailable());
}

TEST(ChromiumMeet, ABrowserStartedAsUsualIsToldHowToOpenItsPages)
{
    // Not followed by ensureRunning(), which waits for a readable call and would fail here, since
    // these pages stay closed.
    ASSERT_TRUE(browser().start(false));
    MeetEngine engine(SelectorStore::load(), realDesktop());
    const QString advice
        = QStringLiteral("page contents: none — Chromium and Chrome show a page's contents to "
                         "other programs only when started with --force-renderer-accessibility");
    QString report;
    // Its window reaches the display a moment after the page loads.
    EXPECT_TRUE(waitFor(10, [&] {
        // Kept outside the lambda so that a failed wait prints the last report it saw.
        report = engine.diagnose();
        return report.contains(advice);
    })) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("browsers running: org.chromium.Chromium")))
        << report.toStdString();
    EXPECT_FALSE(engine.isAvailable());
    // Leaves no closed browser behind: ensureRunning() in a later test would find it running, not
    // restart it, and wait 20 seconds for a call it can't read.
    browser().kill();
}

} // namespace larkspan::testing
