#pragma once

#include "engine/asset.h"

#include <memory>
#include <optional>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

namespace larkspan {

// The searches behind the Vault tab's filter. The vault's index is made once for the vault as it
// stands, off the main thread, and kept until the vault changes; each key then only searches it.
// One search runs at a time on a worker, always for the newest filter: a filter the next key made
// stale is never searched, and rows that land for one are never handed out. The rows of the last
// filters are kept, so a key taken back shows its rows at once. Main thread only.
class VaultFilterSearch : public QObject {
    Q_OBJECT
public:
    explicit VaultFilterSearch(QObject* parent = nullptr);
    ~VaultFilterSearch() override;

    // The vault the next searches run over.
    void setVault(const QList<Asset>& vault);
    // Makes the index for the vault now, on the worker, so the first key finds it ready.
    void prepare();
    // The rows for a trimmed, non-empty filter: at once when they are known, else none, and
    // rowsReady follows once the search lands, unless a later request or cancel() came first.
    std::optional<QList<Asset>> request(const QString& filter);
    // No filter is wanted any more.
    void cancel();

Q_SIGNALS:
    void rowsReady(const QString& filter, const QList<Asset>& rows);

private:
    struct Worker;
    void landed(const QString& filter, quint64 vaultGeneration, const QList<Asset>& rows);

    std::shared_ptr<Worker> worker_;
    quint64 vaultGeneration_ = 0;
    QString wanted_; // empty: nothing
    QHash<QString, QList<Asset>> known_; // rows of earlier filters over the current vault
};

} // namespace larkspan
