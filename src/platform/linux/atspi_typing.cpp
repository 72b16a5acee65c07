#include "platform/linux/atspi_typing.h"

#include "platform/linux/atspi_registry.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QThread>

namespace larkspan::platform {

namespace {

const QString insertEvent = QStringLiteral("object:text-changed:insert");
constexpr int callTimeoutMs = 2000;
// An application hears of a new listener from the registry a moment after it is registered; only
// then does it say what is inserted. Waited once, before the first watch.
constexpr unsigned long firstListenerMs = 250;

class Receiver : public QObject {
    Q_OBJECT
public:
    explicit Receiver(AtspiTypingWatch* watch)
        : watch_(watch)
    {
    }

public Q_SLOTS:
    // TextChanged(detail, offset, length, the text, properties): "insert", or "insert:system" for
    // a change the application made itself.
    void textChanged(const QDBusMessage& message)
    {
        const QList<QVariant> arguments = message.arguments();
        if (!arguments.value(0).toString().startsWith(QLatin1String("insert")))
            return;
        QVariant text = arguments.value(3);
        if (text.canConvert<QDBusVariant>())
            text = text.value<QDBusVariant>().variant();
        watch_->inserted(text.toString());
    }
    void flush() { }

private:
    AtspiTypingWatch* watch_;
};

} // namespace

AtspiTypingWatch::AtspiTypingWatch(QDBusConnection bus, QString application, QString path)
    : bus_(bus)
    , application_(std::move(application))
    , path_(std::move(path))
{
}

std::unique_ptr<AtspiTypingWatch> AtspiTypingWatch::start(
    QDBusConnection bus, Registration& registration, const QString& application, const QString& path)
{
    // The event stays registered as long as the connection: registering it anew each time would
    // leave the start of every watch unheard.
    std::call_once(registration.once, [&] {
        registration.ok = atspiRegistry::registerEvent(bus, insertEvent);
        if (registration.ok)
            QThread::msleep(firstListenerMs);
    });
    if (!registration.ok)
        return nullptr;
    std::unique_ptr<AtspiTypingWatch> watch(new AtspiTypingWatch(bus, application, path));
    watch->thread_ = std::make_unique<QThread>();
    watch->thread_->setObjectName(QStringLiteral("larkspan.atspi-typing"));
    auto* receiver = new Receiver(watch.get());
    receiver->moveToThread(watch->thread_.get());
    watch->receiver_ = receiver;
    watch->thread_->start();
    if (!watch->bus_.connect(application, path, atspiRegistry::objectEvents, QStringLiteral("TextChanged"),
            receiver, SLOT(textChanged(QDBusMessage))))
        return nullptr;
    return watch;
}

AtspiTypingWatch::~AtspiTypingWatch()
{
    bus_.disconnect(application_, path_, atspiRegistry::objectEvents, QStringLiteral("TextChanged"),
        receiver_, SLOT(textChanged(QDBusMessage)));
    thread_->quit();
    thread_->wait();
    delete receiver_;
}

QStringList AtspiTypingWatch::insertions()
{
    // The application says what changed before it answers a later call over the same bus, and
    // what reached the bus connection before the answer is queued for the watch's thread before
    // the answer is handed over: a call, then a turn of that thread, and everything until now is
    // in.
    QDBusMessage ping = QDBusMessage::createMethodCall(
        application_, path_, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ping.setArguments({ QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name") });
    bus_.call(ping, QDBus::Block, callTimeoutMs);
    QMetaObject::invokeMethod(receiver_, "flush", Qt::BlockingQueuedConnection);
    std::lock_guard lock(mutex_);
    return insertions_;
}

void AtspiTypingWatch::inserted(const QString& text)
{
    std::lock_guard lock(mutex_);
    insertions_.append(text);
}

} // namespace larkspan::platform

#include "atspi_typing.moc"
