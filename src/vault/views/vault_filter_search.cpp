#include "vault/views/vault_filter_search.h"

#include "platform/dispatch.h"
#include "vault/vault_search.h"
#include "vault/views/vault_tab_model.h"

#include <mutex>
#include <QPointer>

namespace larkspan {

namespace {

// Enough for every prefix of a few queries; past it the oldest answers go all at once.
constexpr qsizetype knownFilters = 64;

} // namespace

// What the main thread hands the worker and the worker keeps. The worker runs while there is
// something to do and ends when there is not.
struct VaultFilterSearch::Worker {
    std::mutex mutex;
    QList<Asset> vault;
    quint64 vaultGeneration = 0;
    bool indexWanted = false;
    std::optional<QString> filter; // the newest filter not yet searched
    bool running = false;
    // Touched by the worker alone.
    std::shared_ptr<const VaultIndex> index;
    quint64 indexGeneration = 0;

    void startIfIdle(const std::shared_ptr<Worker>& self, const QPointer<VaultFilterSearch>& owner)
    {
        if (running)
            return;
        running = true;
        dispatch::global([self, owner] { self->run(owner); });
    }

    void run(const QPointer<VaultFilterSearch>& owner)
    {
        std::unique_lock lock(mutex);
        for (;;) {
            const bool stale = !index || indexGeneration != vaultGeneration;
            if (!filter && !(indexWanted && stale)) {
                running = false;
                return;
            }
            if (stale) {
                // Made for the vault as it is now; a change meanwhile makes it again.
                const QList<Asset> snapshot = vault;
                const quint64 generation = vaultGeneration;
                lock.unlock();
                auto made = std::make_shared<const VaultIndex>(snapshot);
                lock.lock();
                index = std::move(made);
                indexGeneration = generation;
                continue;
            }
            const QString query = *std::exchange(filter, std::nullopt);
            const std::shared_ptr<const VaultIndex> searched = index;
            const quint64 generation = indexGeneration;
            lock.unlock();
            QList<Asset> rows;
            for (const VaultHit& hit : searched->search(query, VaultTabModel::filterLimit))
                rows << hit.asset;
            dispatch::main().async([owner, query, generation, rows = std::move(rows)] {
                if (owner)
                    owner->landed(query, generation, rows);
            });
            lock.lock();
        }
    }
};

VaultFilterSearch::VaultFilterSearch(QObject* parent)
    : QObject(parent)
    , worker_(std::make_shared<Worker>())
{
}

VaultFilterSearch::~VaultFilterSearch()
{
    // A search under way ends on its own; what it hands back finds no one.
    std::lock_guard lock(worker_->mutex);
    worker_->filter.reset();
    worker_->indexWanted = false;
}

void VaultFilterSearch::setVault(const QList<Asset>& vault)
{
    ++vaultGeneration_;
    known_.clear();
    std::lock_guard lock(worker_->mutex);
    worker_->vault = vault;
    worker_->vaultGeneration = vaultGeneration_;
}

void VaultFilterSearch::prepare()
{
    std::lock_guard lock(worker_->mutex);
    worker_->indexWanted = true;
    worker_->startIfIdle(worker_, this);
}

std::optional<QList<Asset>> VaultFilterSearch::request(const QString& filter)
{
    wanted_ = filter;
    std::lock_guard lock(worker_->mutex);
    if (const auto it = known_.constFind(filter); it != known_.cend()) {
        worker_->filter.reset();
        return *it;
    }
    worker_->filter = filter;
    worker_->startIfIdle(worker_, this);
    return std::nullopt;
}

void VaultFilterSearch::cancel()
{
    wanted_.clear();
    std::lock_guard lock(worker_->mutex);
    worker_->filter.reset();
}

void VaultFilterSearch::landed(const QString& filter, quint64 vaultGeneration, const QList<Asset>& rows)
{
    if (vaultGeneration != vaultGeneration_)
        return;
    if (known_.size() >= knownFilters)
        known_.clear();
    known_.insert(filter, rows);
    if (filter == wanted_)
        Q_EMIT rowsReady(filter, rows);
}

} // namespace larkspan
