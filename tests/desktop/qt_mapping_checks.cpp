// The accessibility mapping read from a Qt Widgets program rather than a browser: its window,
// menu bar and menu item, a check box that reads 1 once pressed, a line edit written and read back.

#include "desktop_session.h"
#include "meeting/zoom_engine.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QProcess>

namespace larkspan::testing {

namespace {

// Builds the test that findUnder applies to elements. The role is captured by value, so the
// returned lambda stays usable after the temporary string passed in is gone.
auto withRole(const QString& role)
{
    return [role](const ax::Element& e) { return ZoomEngine::roleOf(e) == role; };
}

} // namespace

TEST(QtWidgetsMapping, MenuBarCheckBoxAndLineEditReadAsTheEnginesExpect)
{
    QProcess probe;
    // Qt normally exports its accessibility tree only when an assistive client asks for it; the
    // first variable forces it on. The second makes the probe an X11 client even where Qt would
    // pick another platform.
    QProcessEnvironment environment = currentHome().environment();
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    probe.setProcessEnvironment(environment);
    probe.start(binaryPath(QStringLiteral("desktop_qt_probe")), {});
    // The pid is read only after the probe prints its ready line, so a program that failed to
    // start ends the test here.
    ASSERT_TRUE(probe.waitForReadyRead(20000));
    ASSERT_EQ(probe.readLine().trimmed(), "ready");
    const auto pid = ax::ProcessId(probe.processId());

    // The application reaches the registry a moment after its window shows.
    ax::Element window;
    // Each pass looks the application up again by pid; an empty window list leaves a null element,
    // which keeps the wait going.
    ASSERT_TRUE(waitFor(10, [&] {
        const auto windows = ZoomEngine::axArray(
            ax::copyAttributeValue(ax::application(pid), QStringLiteral("AXWindows")).value);
        window = windows.empty() ? ax::Element() : windows.front();
        return !window.isNull();
    }));
    EXPECT_EQ(ZoomEngine::titleOf(window), QStringLiteral("Mapping probe"));
    EXPECT_EQ(ZoomEngine::roleOf(window), QStringLiteral("AXWindow"));
    // Kept in a local so that begin and end below come from the same list.
    const auto running = realDesktop()->workspace().runningApplications();
    EXPECT_TRUE(std::any_of(running.begin(), running.end(), [&](const auto& a) { return a.pid == pid; }));

    const ax::Reading bar = ax::copyAttributeValue(ax::application(pid), QStringLiteral("AXMenuBar"));
    ASSERT_TRUE(bar.ok());
    const ax::Element menuBar = *bar.value.element();
    EXPECT_EQ(ZoomEngine::roleOf(menuBar), QStringLiteral("AXMenuBar"));
    const ax::Element item = findUnder(menuBar, 3, withRole(QStringLiteral("AXMenuItem")));
    ASSERT_FALSE(item.isNull());
    EXPECT_EQ(ZoomEngine::titleOf(item), QStringLiteral("Probe"));

    const ax::Element check = findUnder(window, 6, withRole(QStringLiteral("AXCheckBox")));
    ASSERT_FALSE(check.isNull());
    EXPECT_EQ(ax::copyAttributeValue(check, QStringLiteral("AXValue")).value, ax::Value(0));
    EXPECT_EQ(ax::performAction(check, QStringLiteral("AXPress")), ax::Error::success);
    // A successful press is not taken as proof of the new state: the value is polled until it
    // turns from 0 to 1.
    EXPECT_TRUE(waitFor(
        3, [&] { return ax::copyAttributeValue(check, QStringLiteral("AXValue")).value == ax::Value(1); }));

    const ax::Element edit = findUnder(window, 6, withRole(QStringLiteral("AXTextField")));
    ASSERT_FALSE(edit.isNull());
    EXPECT_EQ(ZoomEngine::titleOf(edit), QStringLiteral("Probe text"));
    // The text is 7 characters but 11 bytes in UTF-8, so a mapping that confused the two lengths
    // would cut or garble it.
    EXPECT_EQ(ax::setAttributeValue(edit, QStringLiteral("AXValue"), ax::Value(QStringLiteral("Grüße ✓"))),
        ax::Error::success);
    EXPECT_EQ(
        ax::copyAttributeValue(edit, QStringLiteral("AXValue")).value, ax::Value(QStringLiteral("Grüße ✓")));
    const auto position = ax::copyAttributeValue(edit, QStringLiteral("AXPosition")).value.point();
    const auto size = ax::copyAttributeValue(edit, QStringLiteral("AXSize")).value.size();
    ASSERT_TRUE(position && size);
    EXPECT_GT(size->width(), 0);

    // End of input is the probe's cue to quit. The edit element is kept past the exit on purpose,
    // for the last check.
    probe.closeWriteChannel();
    ASSERT_TRUE(probe.waitForFinished(10000));
    // Once the program is gone, so are its elements.
    EXPECT_TRUE(waitFor(5, [&] {
        return ax::copyAttributeValue(edit, QStringLiteral("AXRole")).error == ax::Error::invalidElement;
    }));
}

} // namespace larkspan::testing
