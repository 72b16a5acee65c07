#include "platform/linux/secret_store_keychain.h"

#include <future>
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

std::shared_ptr<SecretStore> makeSystemSecretStore()
{
    return std::make_shared<KeychainSecretStore>();
}

} // namespace larkspan::platform
