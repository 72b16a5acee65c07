#include "app_launcher.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace larkspan::mcp;

namespace {

void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

TEST(McpLaunchEnvironment, RecoversTheSessionFromTheRuntimeFolderOnlyWithoutADisplay)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    for (const char* name : { "wayland-3", "wayland-1", "wayland-1.lock", "wayland-x", "bus" })
        touch(runtime.filePath(name));
    QTemporaryDir emptyRuntime;

    QProcessEnvironment headless;
    headless.insert("HOME", "/home/host");
    headless.insert("XDG_RUNTIME_DIR", runtime.path());
    QProcessEnvironment recovered = launchEnvironment(headless, "/nonexistent");
    EXPECT_EQ(recovered.value("WAYLAND_DISPLAY"), "wayland-1");
    EXPECT_EQ(recovered.value("XDG_SESSION_TYPE"), "wayland");
    EXPECT_EQ(
        recovered.value("DBUS_SESSION_BUS_ADDRESS"), "unix:path=" + QDir(runtime.path()).filePath("bus"));
    EXPECT_EQ(recovered.value("HOME"), "/home/host");

    // Without $XDG_RUNTIME_DIR the user's default runtime folder is searched; a bus address the
    // agent already has is kept.
    QProcessEnvironment noRuntime;
    noRuntime.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/elsewhere");
    recovered = launchEnvironment(noRuntime, runtime.path());
    EXPECT_EQ(recovered.value("XDG_RUNTIME_DIR"), QDir(runtime.path()).absolutePath());
    EXPECT_EQ(recovered.value("WAYLAND_DISPLAY"), "wayland-1");
    EXPECT_EQ(recovered.value("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/elsewhere");

    // A folder without a compositor socket gives no display and no session type.
    recovered = launchEnvironment(QProcessEnvironment(), emptyRuntime.path());
    EXPECT_FALSE(recovered.contains("WAYLAND_DISPLAY"));
    EXPECT_FALSE(recovered.contains("XDG_SESSION_TYPE"));
    EXPECT_EQ(recovered.value("XDG_RUNTIME_DIR"), QDir(emptyRuntime.path()).absolutePath());

    // Nothing to recover from: unchanged.
    QProcessEnvironment nowhere;
    nowhere.insert("XDG_RUNTIME_DIR", "/nonexistent/run");
    EXPECT_EQ(launchEnvironment(nowhere, "/nonexistent"), nowhere);

    // A session that already names a display is left exactly as it is.
    for (const char* variable : { "DISPLAY", "WAYLAND_DISPLAY" }) {
        QProcessEnvironment session = headless;
        session.insert(variable, variable == QLatin1String("DISPLAY") ? ":0" : "wayland-9");
        EXPECT_EQ(launchEnvironment(session, runtime.path()), session) << variable;
    }
}
