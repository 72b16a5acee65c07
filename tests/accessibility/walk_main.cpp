// The walk over Larkspan's own windows: an application on xcb whose accessibility bridge is on,
// reading its own tree over the session's accessibility bus from a worker thread while its main
// thread answers. Meant to run inside scripts/desktop-session.

#include "temp_home.h"

#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <QApplication>
#include <QStandardPaths>

namespace larkspan::testing {
namespace {
std::unique_ptr<TempHome> home;
} // namespace

const TempHome& currentHome()
{
    return *home;
}

} // namespace larkspan::testing

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    if (!qEnvironmentVariableIsSet("DISPLAY")) {
        std::fputs(
            "accessibility walk: skipped, no display (run it inside scripts/desktop-session)\n", stderr);
        return 77;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Qt publishes its tree only when a screen reader asks for it, or when told to always.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    larkspan::testing::home = std::make_unique<larkspan::testing::TempHome>();
    larkspan::testing::home->install();
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    return RUN_ALL_TESTS();
}
