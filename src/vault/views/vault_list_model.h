#pragma once

#include "engine/asset.h"
#include "vault/views/vault_tab_model.h"

#include <optional>
#include <QAbstractListModel>
#include <QHash>
#include <vector>

namespace larkspan {

// The Vault tab's list: either the whole vault in stored order or the filter's hits, each kept
// ready so switching between them costs no rebuild. A row's title and second line are worked out
// the first time the row is drawn or read, so a vault of tens of thousands of items costs
// nothing for the rows nobody scrolls to.
class VaultListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int idRole = Qt::UserRole;
    static constexpr int rowRole = Qt::UserRole + 1; // the VaultRow
    static constexpr int twoLinesRole = Qt::UserRole + 2; // the row has a second line

    using QAbstractListModel::QAbstractListModel;

    // The whole vault as stored now.
    void setVault(const QList<Asset>& vault);
    // The filter's hits, best first.
    void setHits(const QList<Asset>& hits);
    // Which of the two the list shows.
    void showHits(bool hits);
    bool showingHits() const { return showingHits_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    QString idAt(int row) const;
    VaultRow rowAt(int row) const;
    // The row showing the item with this id; -1 when none does.
    int rowOf(const QString& id) const;

private:
    struct Rows {
        QList<Asset> assets;
        mutable std::vector<std::optional<VaultRow>> made;
        mutable QHash<QString, int> rowOfId; // made on first use
        const VaultRow& row(int i) const;
    };
    // Replaces a set's items: the rows whose items changed are redrawn in place when the ids stand
    // in the same order; otherwise the set starts over (and, when shown, the list with it).
    void replace(Rows& rows, const QList<Asset>& assets, bool shown);
    const Rows& shown() const { return showingHits_ ? hits_ : vault_; }

    Rows vault_;
    Rows hits_;
    bool showingHits_ = false;
};

} // namespace larkspan
