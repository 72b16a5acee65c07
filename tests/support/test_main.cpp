#include "temp_home.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <QStandardPaths>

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
    void OnTestEnd(const ::testing::TestInfo&) override
    {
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
    return RUN_ALL_TESTS();
}
