#include "platform/clipboard_keeper.h"

#include "platform/linux/clipboard_pasteboard.h"
#include "platform/linux/data_control_pasteboard.h"
#include "platform/linux/session_kind.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <QDataStream>
#include <QIODevice>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace larkspan::platform {

namespace {

// The keeper is this program started again with the clipboard's contents on a socket it finds at
// this descriptor, named by this variable.
constexpr const char* keeperVariable = "LARKSPAN_CLIPBOARD_KEEPER";
constexpr int keeperDescriptor = 3;
// A keeper that has not taken the clipboard by then never will.
constexpr auto handOverWait = std::chrono::seconds(5);
// How soon the keeper notices another program took the clipboard and leaves.
constexpr auto ownershipPoll = std::chrono::milliseconds(250);

QByteArray encode(const PasteboardSnapshot& snapshot)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(snapshot.items.size());
    for (const auto& item : snapshot.items)
        out << item.first << item.second;
    return bytes;
}

std::optional<PasteboardSnapshot> decode(const QByteArray& bytes)
{
    QDataStream in(bytes);
    qint32 count = 0;
    in >> count;
    PasteboardSnapshot snapshot;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString type;
        QByteArray data;
        in >> type >> data;
        snapshot.items.append({ type, data });
    }
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return snapshot;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray readToEnd(int fd)
{
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return bytes;
        bytes.append(buffer, n);
    }
}

// Plain system calls only: it runs between fork and exec.
void closeDescriptorsFrom(int first)
{
    if (::close_range(unsigned(first), ~0U, 0) == 0)
        return;
    rlimit limit {};
    const int end = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < (1u << 20)
        ? int(limit.rlim_cur)
        : 1 << 20;
    for (int fd = first; fd < end; ++fd)
        ::close(fd);
}

// The clipboard the send used: on a Wayland session the compositor's, reached through data
// control; elsewhere the X server's.
std::unique_ptr<Pasteboard> sessionPasteboard()
{
    if (sessionKind::isWayland(sessionKind::Environment::current())) {
        if (auto dataControl = DataControlPasteboard::connect())
            return dataControl;
    }
    return std::make_unique<ClipboardPasteboard>();
}

} // namespace

bool keepClipboardAfterExit(Pasteboard& pasteboard)
{
    if (!pasteboard.holdsOwnContents())
        return false;
    const QByteArray contents = encode(pasteboard.snapshot());

    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    // Everything the child needs is made before it starts: after fork only plain system calls.
    const QByteArray variable = QByteArray(keeperVariable) + '=' + QByteArray::number(keeperDescriptor);
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    environment.push_back(const_cast<char*>(variable.constData()));
    environment.push_back(nullptr);
    char programName[] = "larkspan";
    char command[] = "keep-clipboard";
    char* arguments[] = { programName, command, nullptr };

    const pid_t child = ::fork();
    if (child == 0) {
        // A session of its own: closing the terminal the command ran in does not end it, and it
        // writes to nothing the caller reads.
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR);
        if (ends[1] == keeperDescriptor)
            ::fcntl(keeperDescriptor, F_SETFD, 0);
        else
            ::dup2(ends[1], keeperDescriptor);
        for (int fd = 0; fd < 3; ++fd)
            ::dup2(null, fd);
        // The keeper may outlive whatever started the send by hours: it holds on to nothing of
        // theirs (a pipe a caller waits to see closed, a file, a socket) beyond the clipboard's
        // own socket.
        closeDescriptorsFrom(keeperDescriptor + 1);
        ::execve("/proc/self/exe", arguments, environment.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    bool kept = false;
    if (child > 0 && writeAll(ends[0], contents) && ::shutdown(ends[0], SHUT_WR) == 0) {
        pollfd ready { ends[0], POLLIN, 0 };
        char answer = 0;
        const int waitMs = int(std::chrono::milliseconds(handOverWait).count());
        kept = ::poll(&ready, 1, waitMs) == 1 && ::read(ends[0], &answer, 1) == 1 && answer == 'k';
    }
    ::close(ends[0]);
    return kept;
}

std::optional<int> runClipboardKeeperIfAsked()
{
    const QByteArray named = qgetenv(keeperVariable);
    if (named.isEmpty())
        return std::nullopt;
    qunsetenv(keeperVariable);
    bool ok = false;
    const int fd = named.toInt(&ok);
    if (!ok || fd < 0)
        return 1;
    const auto snapshot = decode(readToEnd(fd));
    if (!snapshot) {
        ::close(fd);
        return 1;
    }
    const auto pasteboard = sessionPasteboard();
    pasteboard->restore(*snapshot);
    if (!pasteboard->holdsOwnContents()) {
        ::close(fd);
        return 1;
    }
    writeAll(fd, QByteArray(1, 'k'));
    ::close(fd);
    while (pasteboard->holdsOwnContents())
        std::this_thread::sleep_for(ownershipPoll);
    return 0;
}

} // namespace larkspan::platform
