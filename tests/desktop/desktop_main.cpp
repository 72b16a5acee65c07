// The tests on the real desktop: a graphical application on xcb whose main thread serves the
// event loop (the call page's server, the clipboard a paste reads) while the tests run beside it.
// Meant to run inside scripts/desktop-session; without Chromium it skips (exit 77), except on CI.

#include "desktop_session.h"
#include "meeting/meet_engine.h"
#include "meeting/selector_store.h"
#include "meeting/zoom_engine.h"
#include "platform/application_object.h"
#include "temp_home.h"

#include <csignal>
#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <thread>

namespace larkspan::testing {

namespace {

// Filled in by main before the tests start. The accessors below dereference these without a check,
// so nothing may call them earlier, such as the initializer of another global.
std::unique_ptr<TempHome> home;
// Not owned: it points at the server on main's stack.
MeetPageServer* server = nullptr;
std::shared_ptr<platform::Desktop> desktop;

QString chromiumPath()
{
    for (const char* name : { "chromium", "chromium-browser" }) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

} // namespace

const TempHome& currentHome()
{
    return *home;
}

MeetPageServer& pageServer()
{
    return *server;
}

std::shared_ptr<platform::Desktop> realDesktop()
{
    return desktop;
}

// Tests before it looks at the time, so even a wait of 0 seconds tests once. The deadline is soft:
// with 3 seconds, a try at 2.95 is followed by a last one at about 3.05, and a slow test adds its
// own length.
bool waitFor(double seconds, const std::function<bool()>& test)
{
    const auto start = std::chrono::steady_clock::now();
    while (true) {
        if (test())
            return true;
        if (secondsSince(start) > seconds)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

ax::Element windowTitled(ax::ProcessId pid, const QString& words)
{
    ax::Element found;
    QStringList seen;
    waitFor(20, [&] {
        // Cleared on each try, so the line printed on failure lists the windows of the last look
        // only.
        seen.clear();
        for (const auto& w : ZoomEngine::axArray(
                 ax::copyAttributeValue(ax::application(pid), QStringLiteral("AXWindows")).value)) {
            seen << ZoomEngine::titleOf(w);
            if (seen.last().contains(words)) {
                found = w;
                return true;
            }
        }
        return false;
    });
    // The caller gets a null element on a timeout and has to check for it; the titles printed here
    // show what was there instead.
    if (!found)
        std::printf("windows of %d: %s\n", pid, qPrintable(seen.join(QStringLiteral(" | "))));
    return found;
}

void hostWorksIn(const ax::Element& window, const ax::Element& field)
{
    // A failed ASSERT leaves only this function, not the test that called it, which goes on with
    // its next line.
    ASSERT_EQ(ax::performAction(window, QStringLiteral("AXRaise")), ax::Error::success);
    ax::setAttributeValue(field, QStringLiteral("AXFocused"), ax::Value(true));
    // The browser moves its focus a moment later; a key sent sooner lands outside the field.
    EXPECT_TRUE(waitFor(5,
        [&] { return ax::copyAttributeValue(field, QStringLiteral("AXFocused")).value == ax::Value(true); }));
}

QString writeOnePreset(const QString& id, const QString& label, const QString& text)
{
    const QString folder = currentHome().dataHome() + QStringLiteral("/Larkspan");
    QDir().mkpath(folder);
    QFile presets(folder + QStringLiteral("/presets.json"));
    // Truncating drops the presets of an earlier test, so the file holds just the one given here.
    if (presets.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QJsonObject preset { { QStringLiteral("id"), id }, { QStringLiteral("label"), label },
            { QStringLiteral("text"), text } };
        presets.write(QJsonDocument(QJsonObject { { QStringLiteral("settings"), QJsonObject() },
                                        { QStringLiteral("presets"), QJsonArray { preset } } })
                          .toJson());
    }
    return folder;
}

Browser::~Browser()
{
    kill();
}

qint64 Browser::pid() const
{
    return process_ ? process_->processId() : 0;
}

bool Browser::running() const
{
    // QProcess learns of an exit only when it handles the notice, so the kernel is asked too:
    // signal 0 sends nothing and only checks that the pid exists. A stopped browser counts as
    // running.
    return process_ && process_->state() == QProcess::Running && ::kill(pid_t(pid()), 0) == 0;
}

void Browser::signal(int signalNumber)
{
    // The guard matters because a pid of 0 would send the signal to the whole process group, the
    // tests included.
    if (pid() > 0)
        ::kill(pid_t(pid()), signalNumber);
}

void Browser::kill()
{
    if (!process_)
        return;
    if (pid() > 0) {
        ::kill(pid_t(pid()), SIGCONT);
        ::kill(pid_t(pid()), SIGKILL);
    }
    // The next start uses the same profile folder, and Chromium hands a launch over to an instance
    // that still holds its profile, so the old process has to be gone first.
    process_->waitForFinished(10000);
    process_.reset();
}

bool Browser::ensureRunning()
{
    MeetEngine engine(SelectorStore::load(), desktop);
    // A running browser is kept as it is, whatever page access it was started with; a new one gets
    // page access.
    if (!running() && !start(true))
        return false;
    // The page reaches the bus a moment after the browser's frame does.
    return waitFor(20, [&] { return engine.isAvailable(); });
}

bool Browser::start(bool pageAccess, const QString& fragment)
{
    kill();
    // The server's count spans all browsers, so it is read before the launch: with 2 loads so far,
    // the wait at the end is for a third.
    const int loadsBefore = pageServer().pageLoads();
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment environment = currentHome().environment();
    // An inherited value could open the pages even when `pageAccess` is false, so it is removed
    // first and set again only on request.
    environment.remove(QStringLiteral("ACCESSIBILITY_ENABLED"));
    QStringList arguments { QStringLiteral("--no-sandbox"),
        QStringLiteral("--user-data-dir=") + currentHome().path() + QStringLiteral("/chromium"),
        QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
        QStringLiteral("--password-store=basic"), QStringLiteral("--disable-gpu"),
        QStringLiteral("--disable-extensions"), QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-sync"),
        QStringLiteral("--disable-features=Translate,MediaRouter"), QStringLiteral("--log-level=3"),
        QStringLiteral("--window-position=0,0"), QStringLiteral("--window-size=1000,760") };
    if (pageAccess) {
        // Chromium publishes its pages' trees only when asked at start.
        environment.insert(QStringLiteral("ACCESSIBILITY_ENABLED"), QStringLiteral("1"));
        arguments << QStringLiteral("--force-renderer-accessibility");
    }
    // A fragment of "messages=80" gives the page's address followed by #messages=80; an empty one
    // adds no # at all.
    arguments << pageServer().url() + (fragment.isEmpty() ? QString() : u'#' + fragment);
    process_->setProcessEnvironment(environment);
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->setStandardOutputFile(QProcess::nullDevice());
    process_->start(chromiumPath(), arguments);
    if (!process_->waitForStarted(10000))
        return false;
    return waitFor(30, [&] { return pageServer().pageLoads() > loadsBefore; });
}

Browser& browser()
{
    // One browser for all tests, made on first use, so it stays open from one test to the next
    // until something kills it.
    static Browser instance;
    return instance;
}

} // namespace larkspan::testing

int main(int argc, char** argv)
{
    namespace lt = larkspan::testing;
    namespace platform = larkspan::platform;
    ::testing::InitGoogleMock(&argc, argv);
    // Checked before the application is created, so skipping needs no display.
    if (lt::chromiumPath().isEmpty()) {
        if (qEnvironmentVariableIsSet("CI")) {
            std::fputs("desktop tests: Chromium is missing (scripts/install-deps installs it)\n", stderr);
            return 1;
        }
        std::fputs("desktop tests: skipped, Chromium is not installed\n", stderr);
        return 77;
    }
    lt::home = std::make_unique<lt::TempHome>();
    // The home and the platform variable have to be in place before QGuiApplication is
    // constructed, which is when Qt picks its platform plugin.
    lt::home->install();
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);

    // Declared after the application, so it is destroyed before it.
    lt::MeetPageServer pageServer;
    if (!pageServer.listen())
        return 1;
    lt::server = &pageServer;

    // The tests' backend() casts to the AT-SPI type on the strength of this choice.
    const platform::DesktopChoice choice = platform::chooseDesktop(QStringLiteral("atspi"));
    lt::desktop = choice.desktop;
    platform::installDesktop(choice.desktop);

    const int status = platform::runServingEvents([] {
        const int result = RUN_ALL_TESTS();
        // Ends the browser while the application still exists; left to the destructor of the
        // static instance, that would happen only after main has returned.
        lt::browser().kill();
        return result;
    });
    // The global would otherwise keep its share of the desktop until after main, when the
    // application is already gone.
    lt::desktop.reset();
    return status;
}
