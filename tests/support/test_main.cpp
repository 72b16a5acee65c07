#include "temp_home.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <QStandardPaths>
#include <QThreadPool>
#include <thread>

#ifdef LARKSPAN_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace larkspan::testing {
namespace {

std::unique_ptr<TempHome> home;

// Every test starts in a HOME of its own, so no test sees another's files.
class FreshHome : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (inheritsHome())
            return;
        home = std::make_unique<TempHome>();
        home->install();
    }
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        // Work a test left on the global pool (a look for the agent through the login shell, the
        // keyring) reads the environment, which the next test's HOME rewrites: the two at once
        // corrupt the heap. It also belongs to this test's HOME, which goes now.
        if (!QThreadPool::globalInstance()->waitForDone(60000))
            std::fprintf(stderr, "%s.%s: work on the global pool still runs 60 s after the test\n",
                test.test_suite_name(), test.name());
        if (!inheritsHome())
            home.reset();
    }

public:
    // A test program started by a test as a helper process works in its parent's HOME.
    static bool inheritsHome() { return qEnvironmentVariableIsSet("LARKSPAN_TEST_INHERIT_HOME"); }
};

} // namespace

const TempHome& currentHome()
{
    return *home;
}

} // namespace larkspan::testing

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    // View tests render off screen; ctest also lists tests with no display around.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created before the application object, so Qt reads the test's folders from the start.
    if (!larkspan::testing::FreshHome::inheritsHome()) {
        larkspan::testing::home = std::make_unique<larkspan::testing::TempHome>();
        larkspan::testing::home->install();
    }
    TestApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    ::testing::UnitTest::GetInstance()->listeners().Append(new larkspan::testing::FreshHome);
    const int result = RUN_ALL_TESTS();
    // Winding down runs what the tests left behind: the application's singletons, the global
    // pool's waiting work, the test folders (a display test's session bus may have mounted a
    // desktop portal's file system in one). Like the application at quit, the program ends
    // within a bounded time whatever of that hangs, and says so.
    std::thread([result] {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        std::fprintf(stderr, "test program: still winding down 60 s after its tests ended; ending it now\n");
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(result);
    }).detach();
    return result;
}
