#include "platform/session/desktop_session.h"

#include "platform/session/user_runtime_folder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace larkspan::platform {

namespace {

const QString displayKey = QStringLiteral("DISPLAY");
const QString waylandKey = QStringLiteral("WAYLAND_DISPLAY");
const QString authorityKey = QStringLiteral("XAUTHORITY");
const QString busKey = QStringLiteral("DBUS_SESSION_BUS_ADDRESS");
const QString runtimeKey = QStringLiteral("XDG_RUNTIME_DIR");

// The lowest-numbered "wayland-N" socket in the runtime folder: the compositor's default one.
QString waylandDisplay(const QDir& runtime)
{
    static const QRegularExpression name(QStringLiteral("^wayland-(\\d+)$"));
    QString best;
    int bestNumber = -1;
    const QStringList entries
        = runtime.entryList(QDir::System | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        const auto match = name.match(entry);
        if (!match.hasMatch())
            continue;
        const int number = match.captured(1).toInt();
        if (bestNumber < 0 || number < bestNumber) {
            best = entry;
            bestNumber = number;
        }
    }
    return best;
}

// The number of an X display on this machine (":0", ":1.0" or "unix:0"); none for a display on
// another host (an SSH forwarding's "localhost:10.0"), which is not the host's desktop.
std::optional<QString> localDisplayNumber(const QString& display)
{
    static const QRegularExpression local(QStringLiteral("^(?:unix)?:(\\d+)(?:\\.\\d+)?$"));
    const auto match = local.match(display);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// An X display on this machine whose server is up: its socket is present.
bool isRunningLocalDisplay(const QString& display, const QStringList& xSockets)
{
    const auto number = localDisplayNumber(display);
    return number && xSockets.contains(QStringLiteral("X") + *number);
}

// Whether an X server answers on display `number` through its abstract socket, which Linux X
// servers listen on beside the file in /tmp/.X11-unix. The file can go while the server runs (a
// program cleaning that folder as it starts its own server); the abstract name cannot.
bool abstractXSocketAnswers(const QString& number)
{
    const QByteArray name = "/tmp/.X11-unix/X" + number.toLatin1();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (name.size() + 1 > qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(fd);
    return answers;
}

void adoptX(QProcessEnvironment& environment, const QProcessEnvironment& session)
{
    environment.insert(displayKey, session.value(displayKey));
    // The runtime folder is where a start looks for the running copy: the copy started here looks
    // where the host's own start from that session will.
    if (session.value(runtimeKey).isEmpty())
        environment.remove(runtimeKey);
    else
        environment.insert(runtimeKey, session.value(runtimeKey));
    for (const QString& key : { authorityKey, busKey }) {
        if (environment.value(key).isEmpty() && !session.value(key).isEmpty())
            environment.insert(key, session.value(key));
    }
}

} // namespace

std::optional<QProcessEnvironment> launchEnvironment(
    const QProcessEnvironment& current, const SessionClues& clues)
{
    const QString ownDisplay = current.value(displayKey);
    if (localDisplayNumber(ownDisplay) || !current.value(waylandKey).isEmpty())
        return current;

    QProcessEnvironment environment = current;
    // A display forwarded to the agent (over ssh -X) shows nothing to the host: the agent counts as
    // one without a display, and neither that display nor its key comes along.
    if (!ownDisplay.isEmpty()) {
        environment.remove(displayKey);
        environment.remove(authorityKey);
    }
    // Another user's folder (left by `sudo -u`) is not where this user's session keeps anything.
    QString runtimePath = current.value(runtimeKey);
    if (!isOwnPrivateFolder(runtimePath))
        runtimePath = clues.fallbackRuntimeDir;
    const bool haveRuntime = !runtimePath.isEmpty() && QFileInfo(runtimePath).isDir();
    const QDir runtime(runtimePath);
    if (haveRuntime)
        environment.insert(runtimeKey, runtime.absolutePath());

    bool found = false;
    if (haveRuntime) {
        QString wayland = waylandDisplay(runtime);
        const QString named = clues.userManager.value(waylandKey);
        if (wayland.isEmpty() && !named.isEmpty() && QFileInfo::exists(runtime.filePath(named)))
            wayland = named;
        if (!wayland.isEmpty()) {
            environment.insert(waylandKey, wayland);
            // Qt picks its Wayland backend from the session type.
            if (environment.value(QStringLiteral("XDG_SESSION_TYPE")).isEmpty())
                environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
            found = true;
        }
    }
    if (!found && isRunningLocalDisplay(clues.userManager.value(displayKey), clues.xSockets)) {
        adoptX(environment, clues.userManager);
        found = true;
    }
    if (!found) {
        for (const QProcessEnvironment& process : clues.processes) {
            if (process.value(QStringLiteral("XDG_SESSION_TYPE")) == u"x11"
                && isRunningLocalDisplay(process.value(displayKey), clues.xSockets)) {
                adoptX(environment, process);
                found = true;
                break;
            }
        }
    }
    if (!found)
        return std::nullopt;

    if (haveRuntime && environment.value(busKey).isEmpty()
        && QFileInfo::exists(runtime.filePath(QStringLiteral("bus"))))
        environment.insert(busKey, QStringLiteral("unix:path=") + runtime.filePath(QStringLiteral("bus")));
    return environment;
}

QProcessEnvironment environmentFromLines(const QByteArray& text)
{
    QProcessEnvironment environment;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        environment.insert(
            QString::fromLocal8Bit(line.left(equals)), QString::fromLocal8Bit(line.mid(equals + 1)));
    }
    return environment;
}

QList<QProcessEnvironment> processEnvironments(const QString& procRoot, uint uid)
{
    QList<std::pair<qint64, QProcessEnvironment>> found;
    const QDir root(procRoot);
    for (const QString& entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || QFileInfo(root.filePath(entry)).ownerId() != uid)
            continue;
        QFile file(root.filePath(entry) + QStringLiteral("/environ"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QProcessEnvironment environment;
        for (const QByteArray& pair : file.readAll().split('\0')) {
            const qsizetype equals = pair.indexOf('=');
            if (equals > 0)
                environment.insert(
                    QString::fromLocal8Bit(pair.left(equals)), QString::fromLocal8Bit(pair.mid(equals + 1)));
        }
        found.append({ pid, environment });
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QProcessEnvironment> environments;
    for (const auto& [pid, environment] : found)
        environments.append(environment);
    return environments;
}

SessionClues sessionCluesHere(const QProcessEnvironment& current)
{
    SessionClues clues;
    clues.fallbackRuntimeDir = defaultRuntimeFolder(current);

    QProcess systemctl;
    QProcessEnvironment environment = current;
    // The user's service manager is found through the runtime folder.
    if (environment.value(QStringLiteral("XDG_RUNTIME_DIR")).isEmpty() && !clues.fallbackRuntimeDir.isEmpty())
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), clues.fallbackRuntimeDir);
    systemctl.setProcessEnvironment(environment);
    systemctl.setStandardInputFile(QProcess::nullDevice());
    systemctl.setStandardErrorFile(QProcess::nullDevice());
    systemctl.start(
        QStringLiteral("systemctl"), { QStringLiteral("--user"), QStringLiteral("show-environment") });
    if (systemctl.waitForStarted(2000)) {
        if (systemctl.waitForFinished(2000) && systemctl.exitStatus() == QProcess::NormalExit
            && systemctl.exitCode() == 0)
            clues.userManager = environmentFromLines(systemctl.readAllStandardOutput());
        else
            systemctl.kill();
        systemctl.waitForFinished(1000);
    }

    // Where /run/user is moved elsewhere (a test's machine of its own), so is the session: only
    // the processes that share that view of the machine count.
    const QString runUser = QStringLiteral("LARKSPAN_RUN_USER_DIR");
    for (const QProcessEnvironment& process : processEnvironments(QStringLiteral("/proc"), ::getuid())) {
        if (process.value(runUser) == current.value(runUser))
            clues.processes << process;
    }
    clues.xSockets = QDir(QStringLiteral("/tmp/.X11-unix")).entryList(QDir::System | QDir::NoDotAndDotDot);
    QList<QProcessEnvironment> named = clues.processes;
    named.prepend(clues.userManager);
    for (const QProcessEnvironment& environment : std::as_const(named)) {
        const auto number = localDisplayNumber(environment.value(displayKey));
        if (number && !clues.xSockets.contains(QStringLiteral("X") + *number)
            && abstractXSocketAnswers(*number))
            clues.xSockets << QStringLiteral("X") + *number;
    }
    return clues;
}

} // namespace larkspan::platform
