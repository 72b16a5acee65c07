/*
 * Checks how the environment for launching the application is worked out when an agent, perhaps
 * without a display, asks for it. launchEnvironment takes the agent's environment and a set of
 * clues (the service manager's variables, other processes' variables, X socket names and a
 * fallback runtime folder) and returns a complete environment, or nothing when there is no session
 * to start into. The tests pass invented clues and temporary folders, so the results don't depend
 * on the desktop they run on. The last test covers the two readers that turn process folders and
 * text lines into such environments.
 */
#include "app_launcher.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

using namespace larkspan::mcp;

namespace {

// A fatal assertion needs a function returning void and leaves only this helper, so after a failed
// open the calling test still carries on.
void touch(const QString& path, const QByteArray& contents = {})
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

QProcessEnvironment environment(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    QProcessEnvironment result;
    for (const auto& [key, value] : pairs)
        result.insert(key, value);
    return result;
}

// The fallback folder points at a path that should not exist, so a test finds a socket there only
// if it sets the folder itself.
SessionClues noClues()
{
    SessionClues clues;
    clues.fallbackRuntimeDir = "/nonexistent";
    return clues;
}

} // namespace

TEST(McpLaunchEnvironment, RecoversTheWaylandSessionFromTheRuntimeFolderOnlyWithoutADisplay)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // The expected pick is wayland-1: the lower number wins although wayland-3 is created first,
    // and the .lock file and the name without a number don't count. These are ordinary files, so
    // the name decides, not the file type.
    for (const char* name : { "wayland-3", "wayland-1", "wayland-1.lock", "wayland-x", "bus" })
        touch(runtime.filePath(name));
    QTemporaryDir emptyRuntime;

    QProcessEnvironment headless = environment({ { "HOME", "/home/host" } });
    headless.insert("XDG_RUNTIME_DIR", runtime.path());
    auto recovered = launchEnvironment(headless, noClues());
    ASSERT_TRUE(recovered);
    EXPECT_EQ(recovered->value("WAYLAND_DISPLAY"), "wayland-1");
    EXPECT_EQ(recovered->value("XDG_SESSION_TYPE"), "wayland");
    // The address is built from the file named bus in the same folder, since this agent brought no
    // bus address of its own.
    EXPECT_EQ(
        recovered->value("DBUS_SESSION_BUS_ADDRESS"), "unix:path=" + QDir(runtime.path()).filePath("bus"));
    EXPECT_EQ(recovered->value("HOME"), "/home/host");

    // Without $XDG_RUNTIME_DIR the user's default runtime folder is searched; a bus address the
    // agent already has is kept.
    SessionClues fallback = noClues();
    fallback.fallbackRuntimeDir = runtime.path();
    recovered = launchEnvironment(
        environment({ { "DBUS_SESSION_BUS_ADDRESS", "unix:path=/elsewhere" } }), fallback);
    ASSERT_TRUE(recovered);
    // The folder that was searched is also handed on, so the application looks for the socket
    // where it was found.
    EXPECT_EQ(recovered->value("XDG_RUNTIME_DIR"), QDir(runtime.path()).absolutePath());
    EXPECT_EQ(recovered->value("WAYLAND_DISPLAY"), "wayland-1");
    EXPECT_EQ(recovered->value("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/elsewhere");

    // A session that already names a display is left exactly as it is.
    for (const char* variable : { "DISPLAY", "WAYLAND_DISPLAY" }) {
        QProcessEnvironment session = headless;
        // Comparing through QLatin1String compares the characters; two plain char pointers would
        // be compared by address.
        session.insert(variable, variable == QLatin1String("DISPLAY") ? ":0" : "wayland-9");
        // The runtime folder still holds usable sockets here, so full equality proves that nothing
        // is added once a display is named.
        EXPECT_EQ(launchEnvironment(session, noClues()), session) << variable;
    }

    // A runtime folder without a compositor socket, and no other clue: nothing to start into.
    EXPECT_EQ(
        launchEnvironment(environment({ { "XDG_RUNTIME_DIR", emptyRuntime.path().toUtf8() } }), noClues()),
        std::nullopt);
    EXPECT_EQ(launchEnvironment(QProcessEnvironment(), noClues()), std::nullopt);
}

// An agent outside an X session (no DISPLAY) finds the host's display where the session left
// it, and only a display whose server runs on this machine.
TEST(McpLaunchEnvironment, FindsTheHostsXSessionOrNone)
{
    const QProcessEnvironment gdm = environment({ { "DISPLAY", ":1" },
        { "XAUTHORITY", "/run/user/1000/gdm/Xauthority" }, { "XDG_SESSION_TYPE", "x11" } });
    // Display :0 will have a socket in the table below, so only the session type tty keeps this
    // process from being used.
    const QProcessEnvironment startx = environment({ { "DISPLAY", ":0" }, { "XDG_SESSION_TYPE", "tty" } });
    // The session type is x11 and the table supplies socket X10, so it is the host part
    // "localhost" that rules this display out.
    const QProcessEnvironment forwarded
        = environment({ { "DISPLAY", "localhost:10.0" }, { "XDG_SESSION_TYPE", "x11" } });
    // The host part "unix" means a local server and the final .0 is the screen, so this display
    // belongs to socket X0.
    const QProcessEnvironment busy = environment({ { "DISPLAY", "unix:0.0" }, { "XDG_SESSION_TYPE", "x11" },
        { "DBUS_SESSION_BUS_ADDRESS", "unix:abstract=/tmp/dbus-x" } });
    const QProcessEnvironment service = environment({ { "HOME", "/home/host" } });

    // A display counts only if its server's socket is listed: ":1" needs "X1", so the same service
    // manager succeeds with X1 and fails with X0. Processes are tried in list order: in the row
    // with three of them, the first names no display and is passed over, and the second wins over
    // the third.
    const struct {
        const char* what;
        QProcessEnvironment userManager;
        QList<QProcessEnvironment> processes;
        QStringList xSockets;
        const char* display; // nullptr: nothing is started
        const char* authority;
        const char* bus;
    } cases[] = {
        { "the service manager's DISPLAY and XAUTHORITY", gdm, {}, { "X1" }, ":1",
            "/run/user/1000/gdm/Xauthority", nullptr },
        { "a service manager naming a server that is gone", gdm, {}, { "X0" }, nullptr, nullptr, nullptr },
        { "an X session's process, oldest first", {}, { service, gdm, busy }, { "X0", "X1" }, ":1",
            "/run/user/1000/gdm/Xauthority", nullptr },
        { "a session's bus comes along", {}, { busy }, { "X0" }, "unix:0.0", nullptr,
            "unix:abstract=/tmp/dbus-x" },
        { "a process outside an X session", {}, { startx }, { "X0" }, nullptr, nullptr, nullptr },
        { "an SSH forwarding is not the host's desktop", {}, { forwarded }, { "X10" }, nullptr, nullptr,
            nullptr },
        { "a session whose server is gone", {}, { gdm }, {}, nullptr, nullptr, nullptr },
        { "nothing at all", {}, {}, { "X0" }, nullptr, nullptr, nullptr },
    };
    for (const auto& c : cases) {
        SessionClues clues = noClues();
        clues.userManager = c.userManager;
        clues.processes = c.processes;
        clues.xSockets = c.xSockets;
        const auto found = launchEnvironment(service, clues);
        // When nothing is expected, the row ends here, before the checks below would read an empty
        // result.
        if (!c.display) {
            EXPECT_EQ(found, std::nullopt) << c.what;
            continue;
        }
        ASSERT_TRUE(found) << c.what;
        EXPECT_EQ(found->value("DISPLAY"), c.display) << c.what;
        // value() gives an empty string for a variable that is not set, so a null entry in the
        // table is compared as "".
        EXPECT_EQ(found->value("XAUTHORITY"), c.authority ? c.authority : "") << c.what;
        EXPECT_EQ(found->value("DBUS_SESSION_BUS_ADDRESS"), c.bus ? c.bus : "") << c.what;
        EXPECT_EQ(found->value("HOME"), "/home/host") << c.what;
        // The session type helps to pick the session but is not passed on, unlike in the Wayland
        // case above, where it is set.
        EXPECT_FALSE(found->contains("XDG_SESSION_TYPE")) << c.what;
    }
}

// The copy an agent starts and the host's own later start look for each other in the same runtime
// folder: the one the host's session names, or none when it names none. An agent on a display
// forwarded from elsewhere (ssh -X) is treated as one without a display.
TEST(McpLaunchEnvironment, TakesTheSessionsRuntimeFolderAndNeverTheAgentsForwardedDisplay)
{
    const QProcessEnvironment withRuntime = environment({ { "DISPLAY", ":1" }, { "XDG_SESSION_TYPE", "x11" },
        { "XAUTHORITY", "/home/host/.Xauthority" }, { "XDG_RUNTIME_DIR", "/run/user/1000" } });
    const QProcessEnvironment withoutRuntime
        = environment({ { "DISPLAY", ":1" }, { "XDG_SESSION_TYPE", "x11" } });
    // The agent's runtime folder and authority file differ from the session's, so a value leaking
    // from the agent into the result would show up.
    const QProcessEnvironment sshAgent = environment({ { "DISPLAY", "localhost:10.0" },
        { "XAUTHORITY", "/tmp/ssh-xauth" }, { "XDG_RUNTIME_DIR", "/tmp/agent-runtime" } });
    const QProcessEnvironment plainAgent = environment({ { "XDG_RUNTIME_DIR", "/tmp/agent-runtime" } });

    const struct {
        const char* what;
        QProcessEnvironment agent;
        QProcessEnvironment userManager;
        QList<QProcessEnvironment> processes;
        const char* display; // nullptr: nothing is started
        const char* runtime; // nullptr: none
        const char* authority;
    } cases[] = {
        { "an X session's process names its runtime folder", plainAgent, {}, { withRuntime }, ":1",
            "/run/user/1000", "/home/host/.Xauthority" },
        { "an X session without one: the agent's does not come along", plainAgent, {}, { withoutRuntime },
            ":1", nullptr, nullptr },
        { "the service manager's runtime folder", plainAgent, withRuntime, {}, ":1", "/run/user/1000",
            "/home/host/.Xauthority" },
        { "a forwarded display looks for the host's session", sshAgent, {}, { withRuntime }, ":1",
            "/run/user/1000", "/home/host/.Xauthority" },
        { "a forwarded display and no session: nothing is started", sshAgent, {}, {}, nullptr, nullptr,
            nullptr },
    };
    for (const auto& c : cases) {
        SessionClues clues = noClues();
        clues.userManager = c.userManager;
        clues.processes = c.processes;
        // X10 is listed on purpose: the forwarded display localhost:10.0 is then refused for its
        // host part and not for a missing socket.
        clues.xSockets = { "X1", "X10" };
        const auto found = launchEnvironment(c.agent, clues);
        if (!c.display) {
            EXPECT_EQ(found, std::nullopt) << c.what;
            continue;
        }
        ASSERT_TRUE(found) << c.what;
        EXPECT_EQ(found->value("DISPLAY"), c.display) << c.what;
        // value() can't tell an unset variable from an empty one, so contains() checks that the
        // agent's folder was removed and not blanked.
        EXPECT_EQ(found->contains("XDG_RUNTIME_DIR"), c.runtime != nullptr) << c.what;
        EXPECT_EQ(found->value("XDG_RUNTIME_DIR"), c.runtime ? c.runtime : "") << c.what;
        EXPECT_EQ(found->value("XAUTHORITY"), c.authority ? c.authority : "") << c.what;
    }
}

TEST(McpLaunchEnvironment, ReadsTheUsersProcessesAndTheServiceManagersLines)
{
    QTemporaryDir proc;
    ASSERT_TRUE(proc.isValid());
    // Sorted as text, 12 would come before 7; the checks below expect 7 first, so the order is
    // numeric. The folder "self" is no process number and must be skipped.
    for (const char* pid : { "12", "7", "self" }) {
        QDir(proc.path()).mkpath(pid);
        // Entries in environ end in a NUL byte. It is appended as a char because a NUL inside a
        // string literal would cut the text short there.
        touch(proc.filePath(QString(pid) + "/environ"),
            QByteArray("DISPLAY=:") + pid + '\0' + "XAUTHORITY=/a=b" + '\0');
    }
    QDir(proc.path()).mkpath("30"); // a process whose environment cannot be read

    const QList<QProcessEnvironment> mine = processEnvironments(proc.path(), ::getuid());
    ASSERT_EQ(mine.size(), 2);
    EXPECT_EQ(mine[0].value("DISPLAY"), ":7");
    EXPECT_EQ(mine[1].value("DISPLAY"), ":12");
    EXPECT_EQ(mine[1].value("XAUTHORITY"), "/a=b");
    // The folders belong to the user running the test, so asking for the next user number must
    // find none of them.
    EXPECT_TRUE(processEnvironments(proc.path(), ::getuid() + 1).isEmpty()) << "another user's processes";

    // A line splits at its first equals sign, so "/run/x=y" stays whole. The line without an
    // equals sign and the one with an empty name are dropped.
    const QProcessEnvironment lines
        = environmentFromLines("DISPLAY=:0\nXAUTHORITY=/run/x=y\nnot a pair\n=x\n");
    EXPECT_EQ(lines.keys(), QStringList({ "DISPLAY", "XAUTHORITY" }));
    EXPECT_EQ(lines.value("XAUTHORITY"), "/run/x=y");
}
