#include "platform/linux/secret_store_keychain.h"

#include <future>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QObject>
#include <qt6keychain/keychain.h>
#include <QThread>

namespace larkspan::platform {

namespace {

struct JobOutcome {
    bool ok = false;
    QByteArray data;
};

// QtKeychain's jobs are asynchronous and need an event loop. They all run on one thread of
// their own, so a caller on any thread (the main one included) can simply wait for the answer
// without spinning a nested event loop.
class KeychainThread {
public:
    KeychainThread()
    {
        thread_.setObjectName(QStringLiteral("keychain"));
        context_.moveToThread(&thread_);
        thread_.start();
    }

    std::optional<JobOutcome> run(std::function<QKeychain::Job*()> makeJob, double timeoutSeconds)
    {
        auto promise = std::make_shared<std::promise<JobOutcome>>();
        auto future = promise->get_future();
        QMetaObject::invokeMethod(
            &context_,
            [makeJob = std::move(makeJob), promise] {
                QKeychain::Job* job = makeJob();
                job->setAutoDelete(true);
                job->setInsecureFallback(false);
                QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job* finished) {
                    JobOutcome outcome;
                    outcome.ok = finished->error() == QKeychain::NoError;
                    if (auto* reader = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
                        outcome.data = reader->binaryData();
                    promise->set_value(outcome);
                });
                job->start();
            },
            Qt::QueuedConnection);
        const auto wait = std::chrono::milliseconds(static_cast<long long>(timeoutSeconds * 1000));
        if (future.wait_for(wait) != std::future_status::ready)
            return std::nullopt;
        return future.get();
    }

private:
    QThread thread_;
    QObject context_;
};

KeychainThread& keychainThread()
{
    // Never destroyed: the thread lives until the process ends, and a running QThread must not
    // be destroyed by the exit handlers.
    static auto* thread = new KeychainThread;
    return *thread;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(double timeoutSeconds)
    : timeoutSeconds_(timeoutSeconds)
{
}

bool KeychainSecretStore::write(const QString& service, const QString& account, const QByteArray& value)
{
    // One write replaces the item in place: deleting first would lose the old secret whenever
    // the new one then fails to save.
    const auto outcome = keychainThread().run(
        [service, account, value]() -> QKeychain::Job* {
            auto* job = new QKeychain::WritePasswordJob(service);
            job->setKey(account);
            job->setBinaryData(value);
            return job;
        },
        timeoutSeconds_);
    return outcome && outcome->ok;
}

std::optional<QByteArray> KeychainSecretStore::read(const QString& service, const QString& account)
{
    const auto outcome = keychainThread().run(
        [service, account]() -> QKeychain::Job* {
            auto* job = new QKeychain::ReadPasswordJob(service);
            job->setKey(account);
            return job;
        },
        timeoutSeconds_);
    if (!outcome || !outcome->ok)
        return std::nullopt;
    return outcome->data;
}

void KeychainSecretStore::remove(const QString& service, const QString& account)
{
    keychainThread().run(
        [service, account]() -> QKeychain::Job* {
            auto* job = new QKeychain::DeletePasswordJob(service);
            job->setKey(account);
            return job;
        },
        timeoutSeconds_);
}

namespace {

const QString kwalletService = QStringLiteral("org.kde.kwalletd5");
const QString secretService = QStringLiteral("org.freedesktop.secrets");

bool isRegistered(const QDBusConnection& bus, const QString& name)
{
    const auto reply = bus.interface()->isServiceRegistered(name);
    return reply.isValid() && reply.value();
}

// The keychain library keeps items in KWallet on a KDE desktop where KWallet runs, and in the
// Secret Service everywhere else: look where it would.
bool keptInKWallet(const QDBusConnection& bus)
{
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE"), Qt::CaseInsensitive)
        && isRegistered(bus, kwalletService);
}

std::optional<QDBusMessage> call(
    const QDBusConnection& bus, const QDBusMessage& message, double timeoutSeconds)
{
    const QDBusMessage reply = bus.call(message, QDBus::Block, static_cast<int>(timeoutSeconds * 1000));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply;
}

// KWallet answers whether a key exists without opening the wallet (or creating it on first use).
std::optional<bool> kwalletContains(
    const QDBusConnection& bus, const QString& service, const QString& account, double timeoutSeconds)
{
    const QString path = QStringLiteral("/modules/kwalletd5");
    const QString interface = QStringLiteral("org.kde.KWallet");
    const auto wallet = call(bus,
        QDBusMessage::createMethodCall(kwalletService, path, interface, QStringLiteral("networkWallet")),
        timeoutSeconds);
    if (!wallet)
        return std::nullopt;
    QDBusMessage ask
        = QDBusMessage::createMethodCall(kwalletService, path, interface, QStringLiteral("keyDoesNotExist"));
    // The library files each service's items in a folder named after it.
    ask << wallet->arguments().first().toString() << service << account;
    const auto missing = call(bus, ask, timeoutSeconds);
    if (!missing)
        return std::nullopt;
    return !missing->arguments().first().toBool();
}

// The Secret Service lists matching items, locked ones included, without unlocking anything.
std::optional<bool> secretServiceContains(
    const QDBusConnection& bus, const QString& service, const QString& account, double timeoutSeconds)
{
    QDBusMessage search
        = QDBusMessage::createMethodCall(secretService, QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    // The attributes the keychain library gives every item it writes.
    const QMap<QString, QString> attributes { { QStringLiteral("user"), account },
        { QStringLiteral("server"), service } };
    search << QVariant::fromValue(attributes);
    const auto found = call(bus, search, timeoutSeconds);
    if (!found || found->arguments().size() < 2)
        return std::nullopt;
    for (const QVariant& list : found->arguments()) {
        const auto paths = qdbus_cast<QList<QDBusObjectPath>>(list);
        if (!paths.isEmpty())
            return true;
    }
    return false;
}

} // namespace

std::optional<bool> KeychainSecretStore::contains(const QString& service, const QString& account)
{
    static const bool registered = [] {
        qDBusRegisterMetaType<QMap<QString, QString>>();
        return true;
    }();
    Q_UNUSED(registered);
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // No bus, no store: nothing can be stored there, as a read would find.
    if (!bus.isConnected())
        return false;
    if (keptInKWallet(bus))
        return kwalletContains(bus, service, account, timeoutSeconds_);
    if (const auto found = secretServiceContains(bus, service, account, timeoutSeconds_))
        return found;
    // A service that cannot be asked that way: reading is the only way to know.
    return SecretStore::contains(service, account);
}

std::shared_ptr<SecretStore> makeSystemSecretStore()
{
    return std::make_shared<KeychainSecretStore>();
}

} // namespace larkspan::platform
