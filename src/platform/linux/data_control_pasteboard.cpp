#include "platform/linux/data_control_pasteboard.h"

#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <QHash>
#include <QStringList>
#include <thread>
#include <unistd.h>
#include <wayland-client.h>

namespace larkspan::platform {

namespace {

using Steady = std::chrono::steady_clock;
using Items = QList<QPair<QString, QByteArray>>;

constexpr int readBudgetMs = 200;
// A program reading what we hold gets this long to take it before it is dropped.
constexpr int writeLimitMs = 1000;
// The compositor answers a sync at once; one that does not is not waited for longer.
constexpr int catchUpLimitMs = 1000;

// The plain-text types a program may ask for, the UTF-8 one first.
const QStringList textTypes = { QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain"),
    QStringLiteral("UTF8_STRING"), QStringLiteral("STRING"), QStringLiteral("TEXT") };

int millisecondsLeft(Steady::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
    return std::max(0, int(left.count()));
}

// Writes everything to `fd` and closes it; a reader that stops reading is left behind.
void writeAndClose(int fd, const QByteArray& bytes)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const auto deadline = Steady::now() + std::chrono::milliseconds(writeLimitMs);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        pollfd out { fd, POLLOUT, 0 };
        if (n < 0 && errno != EAGAIN)
            break;
        if (poll(&out, 1, millisecondsLeft(deadline)) <= 0)
            break;
    }
    ::close(fd);
}

// Reads `fd` to its end or until `deadline`; none when the writer did not finish in time.
std::optional<QByteArray> readUntil(int fd, Steady::time_point deadline)
{
    QByteArray bytes;
    char buffer[8192];
    for (;;) {
        pollfd in { fd, POLLIN, 0 };
        const int ready = poll(&in, 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.append(buffer, n);
    }
}

} // namespace

struct DataControlPasteboard::Connection {
    wl_display* display = nullptr;
    wl_seat* seat = nullptr;
    zwlr_data_control_manager_v1* manager = nullptr;
    zwlr_data_control_device_v1* device = nullptr;
    // Writing to it asks the serving thread to catch up ('c') or to stop ('q').
    int wake[2] = { -1, -1 };
    std::thread thread;

    // Everything below is shared with the thread that serves the compositor.
    std::mutex mutex;
    QHash<zwlr_data_control_offer_v1*, QStringList> offers;
    zwlr_data_control_offer_v1* selection = nullptr;
    QHash<zwlr_data_control_source_v1*, Items> sources;
    // Our source while the clipboard is still ours.
    zwlr_data_control_source_v1* held = nullptr;
    bool finished = false;
    // Catching up: each request gets a number, and the compositor's answers are counted.
    quint64 catchUpsAsked = 0;
    quint64 catchUpsDone = 0;
    QHash<wl_callback*, quint64> pendingSyncs;
    std::condition_variable caughtUp;

    ~Connection()
    {
        if (thread.joinable()) {
            const char stop = 'q';
            [[maybe_unused]] ssize_t ignored = ::write(wake[1], &stop, 1);
            thread.join();
        }
        for (int fd : wake) {
            if (fd >= 0)
                ::close(fd);
        }
        if (!display)
            return;
        for (auto* offer : offers.keys())
            zwlr_data_control_offer_v1_destroy(offer);
        for (auto* source : sources.keys())
            zwlr_data_control_source_v1_destroy(source);
        if (device)
            zwlr_data_control_device_v1_destroy(device);
        if (manager)
            zwlr_data_control_manager_v1_destroy(manager);
        if (seat)
            wl_seat_destroy(seat);
        wl_display_disconnect(display);
    }

    // Serves the compositor until told to stop or the connection breaks.
    void serve()
    {
        // A reader that goes away mid-write must not end the program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        for (;;) {
            while (wl_display_prepare_read(display) != 0)
                wl_display_dispatch_pending(display);
            wl_display_flush(display);
            pollfd fds[2] = { { wl_display_get_fd(display), POLLIN, 0 }, { wake[0], POLLIN, 0 } };
            if (poll(fds, 2, -1) < 0 && errno != EINTR) {
                wl_display_cancel_read(display);
                break;
            }
            if (fds[1].revents) {
                wl_display_cancel_read(display);
                char asked[64];
                const ssize_t n = ::read(wake[0], asked, sizeof asked);
                if (n <= 0 || std::memchr(asked, 'q', size_t(n)))
                    break;
                // One sync answers every catch-up asked so far: the compositor answers it after
                // everything it sent before, and this thread dispatches in that order.
                wl_callback* sync = wl_display_sync(display);
                wl_callback_add_listener(sync, &syncListener, this);
                std::lock_guard lock(mutex);
                pendingSyncs.insert(sync, catchUpsAsked);
                continue;
            }
            if (fds[0].revents & POLLIN) {
                if (wl_display_read_events(display) < 0)
                    break;
            } else {
                wl_display_cancel_read(display);
                if (fds[0].revents & (POLLERR | POLLHUP))
                    break;
            }
            if (wl_display_dispatch_pending(display) < 0)
                break;
        }
        std::lock_guard lock(mutex);
        finished = true;
        caughtUp.notify_all();
    }

    // Waits until the compositor has handled every request sent so far and everything it said
    // before answering has been taken in. False when it did not answer in time.
    bool catchUp()
    {
        std::unique_lock lock(mutex);
        if (finished)
            return false;
        const quint64 ticket = ++catchUpsAsked;
        const char ask = 'c';
        if (::write(wake[1], &ask, 1) != 1)
            return false;
        return caughtUp.wait_for(lock, std::chrono::milliseconds(catchUpLimitMs), [&] {
            return finished || catchUpsDone >= ticket;
        }) && !finished;
    }

    static void synced(void* data, wl_callback* sync, uint32_t)
    {
        auto* self = static_cast<Connection*>(data);
        std::lock_guard lock(self->mutex);
        self->catchUpsDone = std::max(self->catchUpsDone, self->pendingSyncs.take(sync));
        wl_callback_destroy(sync);
        self->caughtUp.notify_all();
    }

    // Puts `items` on the clipboard as ours; an empty list empties it.
    bool hold(const Items& items)
    {
        {
            std::lock_guard lock(mutex);
            if (finished)
                return false;
            zwlr_data_control_source_v1* source = nullptr;
            if (!items.isEmpty()) {
                source = zwlr_data_control_manager_v1_create_data_source(manager);
                zwlr_data_control_source_v1_add_listener(source, &sourceListener, this);
                for (const auto& item : items)
                    zwlr_data_control_source_v1_offer(source, item.first.toUtf8().constData());
                sources.insert(source, items);
            }
            zwlr_data_control_device_v1_set_selection(device, source);
            held = source;
        }
        return catchUp();
    }

    // What the clipboard holds in `type`, read within `deadline`.
    std::optional<QByteArray> read(const QString& type, Steady::time_point deadline)
    {
        int ends[2];
        {
            std::lock_guard lock(mutex);
            if (finished || !selection || pipe2(ends, O_CLOEXEC) != 0)
                return std::nullopt;
            zwlr_data_control_offer_v1_receive(selection, type.toUtf8().constData(), ends[1]);
        }
        ::close(ends[1]);
        wl_display_flush(display);
        const auto bytes = readUntil(ends[0], deadline);
        ::close(ends[0]);
        return bytes;
    }

    static void offered(void* data, zwlr_data_control_offer_v1* offer, const char* type)
    {
        auto* self = static_cast<Connection*>(data);
        std::lock_guard lock(self->mutex);
        self->offers[offer].append(QString::fromUtf8(type));
    }

    static void dataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        auto* self = static_cast<Connection*>(data);
        zwlr_data_control_offer_v1_add_listener(offer, &offerListener, self);
        std::lock_guard lock(self->mutex);
        self->offers.insert(offer, {});
    }

    static void selected(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        auto* self = static_cast<Connection*>(data);
        std::lock_guard lock(self->mutex);
        // Every earlier offer is over: only the newest selection can be read.
        for (auto it = self->offers.begin(); it != self->offers.end();) {
            if (it.key() == offer) {
                ++it;
                continue;
            }
            zwlr_data_control_offer_v1_destroy(it.key());
            it = self->offers.erase(it);
        }
        self->selection = offer;
    }

    static void deviceFinished(void* data, zwlr_data_control_device_v1*)
    {
        auto* self = static_cast<Connection*>(data);
        std::lock_guard lock(self->mutex);
        self->finished = true;
    }

    static void send(void* data, zwlr_data_control_source_v1* source, const char* type, int32_t fd)
    {
        auto* self = static_cast<Connection*>(data);
        QByteArray bytes;
        {
            std::lock_guard lock(self->mutex);
            const QString wanted = QString::fromUtf8(type);
            const Items items = self->sources.value(source);
            for (const auto& item : items) {
                if (item.first == wanted) {
                    bytes = item.second;
                    break;
                }
            }
        }
        writeAndClose(fd, bytes);
    }

    static void cancelled(void* data, zwlr_data_control_source_v1* source)
    {
        auto* self = static_cast<Connection*>(data);
        std::lock_guard lock(self->mutex);
        self->sources.remove(source);
        if (self->held == source)
            self->held = nullptr;
        zwlr_data_control_source_v1_destroy(source);
    }

    static constexpr wl_callback_listener syncListener { synced };
    static constexpr zwlr_data_control_offer_v1_listener offerListener { offered };
    static constexpr zwlr_data_control_device_v1_listener deviceListener { dataOffer, selected,
        deviceFinished };
    static constexpr zwlr_data_control_source_v1_listener sourceListener { send, cancelled };
};

namespace {

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* connection = static_cast<DataControlPasteboard::Connection*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !connection->seat)
        connection->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        connection->manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
}

void globalRemoved(void*, wl_registry*, uint32_t)
{
}

const wl_registry_listener registryListener { global, globalRemoved };

} // namespace

std::unique_ptr<DataControlPasteboard> DataControlPasteboard::connect()
{
    auto connection = std::make_unique<Connection>();
    connection->display = wl_display_connect(nullptr);
    if (!connection->display)
        return nullptr;
    wl_registry* registry = wl_display_get_registry(connection->display);
    wl_registry_add_listener(registry, &registryListener, connection.get());
    wl_display_roundtrip(connection->display);
    wl_registry_destroy(registry);
    if (!connection->seat || !connection->manager)
        return nullptr;
    connection->device = zwlr_data_control_manager_v1_get_data_device(connection->manager, connection->seat);
    zwlr_data_control_device_v1_add_listener(
        connection->device, &Connection::deviceListener, connection.get());
    // The first selection arrives with the device.
    if (wl_display_roundtrip(connection->display) < 0 || pipe2(connection->wake, O_CLOEXEC) != 0)
        return nullptr;
    connection->thread = std::thread([raw = connection.get()] { raw->serve(); });
    return std::unique_ptr<DataControlPasteboard>(new DataControlPasteboard(std::move(connection)));
}

DataControlPasteboard::DataControlPasteboard(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection))
{
}

DataControlPasteboard::~DataControlPasteboard() = default;

std::optional<QString> DataControlPasteboard::string()
{
    // What another program put there a moment ago counts.
    connection_->catchUp();
    QString type;
    {
        std::lock_guard lock(connection_->mutex);
        if (connection_->held) {
            for (const auto& item : connection_->sources.value(connection_->held)) {
                if (textTypes.contains(item.first))
                    return QString::fromUtf8(item.second);
            }
            return std::nullopt;
        }
        const QStringList offered = connection_->offers.value(connection_->selection);
        for (const QString& candidate : textTypes) {
            if (offered.contains(candidate)) {
                type = candidate;
                break;
            }
        }
    }
    if (type.isEmpty())
        return std::nullopt;
    const auto bytes = connection_->read(type, Steady::now() + std::chrono::milliseconds(readBudgetMs));
    if (!bytes)
        return std::nullopt;
    return type == u"STRING" ? QString::fromLatin1(*bytes) : QString::fromUtf8(*bytes);
}

void DataControlPasteboard::clearContents()
{
    connection_->hold({});
}

bool DataControlPasteboard::setString(const QString& text)
{
    Items items;
    const QByteArray utf8 = text.toUtf8();
    for (const QString& type : textTypes)
        items.append({ type, type == u"STRING" ? text.toLatin1() : utf8 });
    return connection_->hold(items);
}

PasteboardSnapshot DataControlPasteboard::snapshot()
{
    connection_->catchUp();
    QStringList types;
    {
        std::lock_guard lock(connection_->mutex);
        if (connection_->held)
            return { connection_->sources.value(connection_->held) };
        types = connection_->offers.value(connection_->selection);
    }
    // Plain text first: it is what a host most likely copied, and what must come back.
    std::stable_partition(types.begin(), types.end(), [](const QString& t) { return textTypes.contains(t); });
    PasteboardSnapshot snapshot;
    const auto deadline = Steady::now() + std::chrono::milliseconds(readBudgetMs);
    for (const QString& type : std::as_const(types)) {
        if (millisecondsLeft(deadline) == 0)
            break;
        if (const auto bytes = connection_->read(type, deadline))
            snapshot.items.append({ type, *bytes });
    }
    return snapshot;
}

void DataControlPasteboard::restore(const PasteboardSnapshot& snapshot)
{
    connection_->hold(snapshot.items);
}

bool DataControlPasteboard::holdsOwnContents()
{
    // Another program that took the clipboard a moment ago counts; so does a compositor gone.
    connection_->catchUp();
    std::lock_guard lock(connection_->mutex);
    return !connection_->finished && connection_->held != nullptr;
}

} // namespace larkspan::platform
