/*
 * Pairs each "showing" signal from an application with the latest press there, and keeps what
 * showed as a list per application. Callers report a press through pressing() before sending it
 * and read the result with shownIn(); signals arrive through a receiver on a separate thread and
 * end in showingChanged(). Both sides share the two hashes, so every access takes the mutex.
 */
#include "platform/linux/atspi_popups.h"

#include "platform/linux/atspi_registry.h"

#include <QDBusMessage>
#include <QThread>

namespace larkspan::platform {

namespace {

const QString showingEvent = QStringLiteral("object:state-changed:showing");
// How long after a press something that shows counts as opened by it.
constexpr auto openerWindow = std::chrono::seconds(3);
// Kept per application: a press opens one menu, though a window showing may bring many others.
constexpr int keptPerApplication = 32;

class Receiver : public QObject {
    Q_OBJECT
public:
    explicit Receiver(AtspiPopupWatch* watch)
        : watch_(watch)
    {
    }

public Q_SLOTS:
    // StateChanged(detail, detail1, detail2, any data, properties): detail1 is the new value.
    void stateChanged(const QDBusMessage& message)
    {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.value(0).toString() != QLatin1String("showing"))
            return;
        // The key is the sender's bus name, so pressing() and shownIn() must be given that same
        // name to match.
        watch_->showingChanged(message.service(), message.path(), arguments.value(1).toInt() != 0);
    }

private:
    AtspiPopupWatch* watch_;
};

} // namespace

AtspiPopupWatch::AtspiPopupWatch(QDBusConnection bus)
    : bus_(bus)
{
}

std::unique_ptr<AtspiPopupWatch> AtspiPopupWatch::start(QDBusConnection bus)
{
    if (!atspiRegistry::registerEvent(bus, showingEvent))
        return nullptr;
    std::unique_ptr<AtspiPopupWatch> watch(new AtspiPopupWatch(bus));
    watch->thread_ = std::make_unique<QThread>();
    watch->thread_->setObjectName(QStringLiteral("larkspan.atspi-popups"));
    auto* receiver = new Receiver(watch.get());
    // Moved before the connection is made, so the slot runs on the watch's thread and not on the
    // caller's.
    receiver->moveToThread(watch->thread_.get());
    watch->receiver_ = receiver;
    watch->thread_->start();
    watch->bus_.connect(QString(), QString(), atspiRegistry::objectEvents, QStringLiteral("StateChanged"),
        { QStringLiteral("showing") }, QString(), receiver, SLOT(stateChanged(QDBusMessage)));
    return watch;
}

AtspiPopupWatch::~AtspiPopupWatch()
{
    bus_.disconnect(QString(), QString(), atspiRegistry::objectEvents, QStringLiteral("StateChanged"),
        { QStringLiteral("showing") }, QString(), receiver_, SLOT(stateChanged(QDBusMessage)));
    atspiRegistry::deregisterEvent(bus_, showingEvent);
    thread_->quit();
    thread_->wait();
    // Deleted only after wait() returns: by then the thread has ended and no slot can still be
    // using the receiver or this watch.
    delete receiver_;
}

void AtspiPopupWatch::pressing(const QString& application, const QString& path)
{
    std::lock_guard lock(mutex_);
    // A newer press replaces the older one: after A at 0 s and B at 1 s, whatever shows at 2 s
    // gets B as its opener.
    lastPress_.insert(application, { path, std::chrono::steady_clock::now() });
}

QList<AtspiPopupWatch::Shown> AtspiPopupWatch::shownIn(const QString& application)
{
    std::lock_guard lock(mutex_);
    return shown_.value(application);
}

void AtspiPopupWatch::drop(const QString& application, const QString& path)
{
    std::lock_guard lock(mutex_);
    const auto found = shown_.find(application);
    if (found == shown_.end())
        return;
    found->removeIf([&](const Shown& s) { return s.path == path; });
    if (found->isEmpty())
        shown_.erase(found);
}

void AtspiPopupWatch::showingChanged(const QString& application, const QString& path, bool showing)
{
    if (!showing) {
        // drop() locks the mutex itself, and it is not recursive, so this must come before the
        // lock below.
        drop(application, path);
        return;
    }
    std::lock_guard lock(mutex_);
    const auto press = lastPress_.constFind(application);
    if (press == lastPress_.cend() || std::chrono::steady_clock::now() - press->at > openerWindow)
        return;
    QList<Shown>& list = shown_[application];
    // An element that shows again moves to the front with its new opener instead of being listed
    // twice.
    list.removeIf([&](const Shown& s) { return s.path == path; });
    list.prepend({ path, press->path });
    while (list.size() > keptPerApplication)
        list.removeLast();
}

} // namespace larkspan::platform

#include "atspi_popups.moc"
