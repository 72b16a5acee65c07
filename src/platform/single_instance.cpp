#include "platform/single_instance.h"

#include "platform/runtime_folder.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace larkspan {

namespace {

// A name in the runtime folder; empty when there is no safe one.
QString runtimeName(const char* suffix)
{
    const QString folder = platform::runtimeFolder().path;
    return folder.isEmpty() ? QString()
                            : folder + QStringLiteral("/larkspan-%1").arg(::getuid()) + QLatin1String(suffix);
}

std::optional<sockaddr_un> addressOf(const QString& socket)
{
    const QByteArray path = QFile::encodeName(socket);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || path.size() >= qsizetype(sizeof(address.sun_path)))
        return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

// A connected socket to the running copy, or -1 when nobody answers.
int connectToRunningCopy()
{
    const auto address = addressOf(SingleInstance::socketPath());
    if (!address)
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

const QByteArray noDisplayNote = "no-display\n";

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
{
}

SingleInstance::~SingleInstance()
{
    // The socket goes before the lock: once the lock is free, the next copy may already have
    // made a socket of its own under the same name.
    delete server_;
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(QFile::encodeName(socketPath()).constData());
    }
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

QString SingleInstance::socketPath()
{
    return runtimeName(".sock");
}

QString SingleInstance::lockPath()
{
    return runtimeName(".lock");
}

bool SingleInstance::claim()
{
    return tryClaim() == Claim::claimed;
}

SingleInstance::Claim SingleInstance::tryClaim()
{
    if (lockFd_ >= 0)
        return listenFd_ >= 0 || server_ ? Claim::claimed : Claim::failed;
    const platform::RuntimeFolder folder = platform::runtimeFolder();
    if (folder.path.isEmpty()) {
        problem_ = folder.problem;
        return Claim::failed;
    }
    const auto failed = [this](const QString& what, int lock) {
        problem_ = what + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(errno)) + u')';
        if (lock >= 0)
            ::close(lock);
        return Claim::failed;
    };
    // The lock file is never removed: a lock on a file that was deleted and made again would
    // let two copies each hold "the" lock.
    const QString lockName = lockPath();
    const int lock
        = ::open(QFile::encodeName(lockName).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0)
        return failed(QStringLiteral("Larkspan could not open its lock file ") + lockName, -1);
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        return Claim::heldByAnotherCopy;
    }
    // The lock is ours, so a socket file left here belongs to a copy that has ended. Only a copy
    // that still answers on it (one that predates the lock) keeps it: then that copy runs.
    if (const int live = connectToRunningCopy(); live >= 0) {
        ::close(live);
        ::close(lock);
        return Claim::heldByAnotherCopy;
    }
    const QString socketName = socketPath();
    const QByteArray path = QFile::encodeName(socketName);
    const auto address = addressOf(socketName);
    if (!address) {
        errno = ENAMETOOLONG;
        return failed(QStringLiteral("Larkspan could not make its socket ") + socketName, lock);
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return failed(QStringLiteral("Larkspan could not make its socket ") + socketName, lock);
    ::unlink(path.constData());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0
        || ::chmod(path.constData(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return failed(QStringLiteral("Larkspan could not make its socket ") + socketName, lock);
    }
    // What later starts read about this copy, for as long as it holds the lock.
    // Unwritten, the note reads as a copy with a display: later starts forward to it.
    const QByteArray note = hasDisplay_ ? QByteArray("display\n") : noDisplayNote;
    [[maybe_unused]] const bool noted = ::ftruncate(lock, 0) == 0
        && ::pwrite(lock, note.constData(), size_t(note.size()), 0) == note.size();
    lockFd_ = lock;
    listenFd_ = fd;
    return Claim::claimed;
}

void SingleInstance::setHasDisplay(bool hasDisplay)
{
    hasDisplay_ = hasDisplay;
}

bool SingleInstance::runningCopyHasNoDisplay()
{
    const QString lockName = lockPath();
    if (lockName.isEmpty())
        return false;
    const int fd = ::open(QFile::encodeName(lockName).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // A note nobody holds the lock for is an ended copy's.
    bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    if (!held)
        ::flock(fd, LOCK_UN);
    char text[32];
    const ssize_t size = held ? ::pread(fd, text, sizeof text, 0) : 0;
    ::close(fd);
    return size > 0 && QByteArray(text, size) == noDisplayNote;
}

SingleInstance::Start SingleInstance::replaceCopyWithoutDisplay(
    const QString& quitMessage, const QString& message, double patience)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(patience);
    forward(quitMessage);
    for (;;) {
        const Claim claimed = tryClaim();
        if (claimed == Claim::claimed)
            return Start::claimed;
        if (claimed == Claim::failed)
            return Start::refused;
        if (!runningCopyHasNoDisplay() && forward(message))
            return Start::forwarded;
        if (std::chrono::steady_clock::now() >= giveUp)
            return Start::noAnswer;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

SingleInstance::Start SingleInstance::forwardOrClaim(const QString& message, double patience)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(patience);
    for (;;) {
        if (forward(message))
            return Start::forwarded;
        const Claim claimed = tryClaim();
        if (claimed == Claim::claimed)
            return Start::claimed;
        if (claimed == Claim::failed)
            return Start::refused;
        if (std::chrono::steady_clock::now() >= giveUp)
            return Start::noAnswer;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool SingleInstance::forward(const QString& message)
{
    // Plain system calls, so a second start can hand its message over before it has an
    // application object (and so before it connects to any display).
    const int fd = connectToRunningCopy();
    if (fd < 0)
        return false;
    const QByteArray line = message.toUtf8() + '\n';
    qsizetype sent = 0;
    while (sent < line.size()) {
        const ssize_t n = ::send(fd, line.constData() + sent, size_t(line.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        sent += n;
    }
    ::close(fd);
    return sent == line.size();
}

bool SingleInstance::listen(std::function<void(const QString&)> onMessage)
{
    if (server_ || !claim())
        return false;
    server_ = new QLocalServer(this);
    if (!server_->listen(qintptr(listenFd_))) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    listenFd_ = -1; // the server's now
    connect(server_, &QLocalServer::newConnection, this, [this, onMessage] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [socket, onMessage] {
                while (socket->canReadLine())
                    onMessage(QString::fromUtf8(socket->readLine()).trimmed());
                // What is held for a line is what a later start may send, no more.
                if (socket->bytesAvailable() > maxMessageBytes)
                    socket->abort();
            });
        }
    });
    return true;
}

} // namespace larkspan
