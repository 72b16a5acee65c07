#include "vault/views/vault_list_model.h"

#include "vault/views/vault_list_row.h"

namespace larkspan {

namespace {

// Whether two items hold the same texts. Items copied from one stored vault share their texts,
// so the usual answer comes from comparing where they lie, without reading them.
bool sameTexts(const Asset& a, const Asset& b)
{
    auto same = [](const QString& x, const QString& y) {
        return (x.constData() == y.constData() && x.size() == y.size()) || x == y;
    };
    return same(a.id, b.id) && same(a.title, b.title) && same(a.body, b.body) && same(a.tags, b.tags)
        && same(a.note, b.note);
}

} // namespace

const VaultRow& VaultListModel::Rows::row(int i) const
{
    std::optional<VaultRow>& slot = made[std::size_t(i)];
    if (!slot)
        slot = vaultRow(assets[i]);
    return *slot;
}

void VaultListModel::setVault(const QList<Asset>& vault)
{
    replace(vault_, vault, !showingHits_);
}

void VaultListModel::setHits(const QList<Asset>& hits)
{
    replace(hits_, hits, showingHits_);
}

void VaultListModel::showHits(bool hits)
{
    if (hits == showingHits_)
        return;
    beginResetModel();
    showingHits_ = hits;
    endResetModel();
}

void VaultListModel::replace(Rows& rows, const QList<Asset>& assets, bool shown)
{
    bool sameOrder = rows.assets.size() == assets.size();
    for (qsizetype i = 0; sameOrder && i < assets.size(); ++i) {
        const QString& was = rows.assets[i].id;
        const QString& now = assets[i].id;
        sameOrder = (was.constData() == now.constData() && was.size() == now.size()) || was == now;
    }
    if (!sameOrder) {
        if (shown)
            beginResetModel();
        rows.assets = assets;
        rows.made.assign(std::size_t(assets.size()), std::nullopt);
        rows.rowOfId.clear();
        if (shown)
            endResetModel();
        return;
    }
    // The same items in the same order (an edit, a commit elsewhere): only the rows whose items
    // changed are drawn again, so typing in the editor never rebuilds the list.
    for (qsizetype i = 0; i < assets.size(); ++i) {
        if (sameTexts(rows.assets[i], assets[i]))
            continue;
        rows.made[std::size_t(i)].reset();
        if (shown) {
            const QModelIndex at = index(int(i));
            Q_EMIT dataChanged(at, at);
        }
    }
    rows.assets = assets;
}

int VaultListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shown().assets.size());
}

QVariant VaultListModel::data(const QModelIndex& index, int role) const
{
    const Rows& rows = shown();
    if (!index.isValid() || index.row() >= rows.assets.size())
        return {};
    const int i = index.row();
    switch (role) {
    case idRole:
        return rows.assets[i].id;
    case twoLinesRole:
        // A second line shows exactly when the body holds more than white space; answered
        // without working the line out, since the list asks it of every row to lay them out.
        if (const std::optional<VaultRow>& made = rows.made[std::size_t(i)])
            return !made->subtitle.isEmpty();
        return vaultRowHasSubtitle(rows.assets[i]);
    case rowRole:
        return QVariant::fromValue(rows.row(i));
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // The delegate paints the row; a screen reader reads its title and second line.
        return rows.row(i).title;
    case Qt::AccessibleDescriptionRole:
        return rows.row(i).subtitle;
    case Qt::ToolTipRole: {
        const VaultRow& row = rows.row(i);
        return row.subtitle.isEmpty() ? row.title : row.title + u'\n' + row.subtitle;
    }
    default:
        return {};
    }
}

QString VaultListModel::idAt(int row) const
{
    const Rows& rows = shown();
    return row >= 0 && row < rows.assets.size() ? rows.assets[row].id : QString();
}

VaultRow VaultListModel::rowAt(int row) const
{
    const Rows& rows = shown();
    return row >= 0 && row < rows.assets.size() ? rows.row(row) : VaultRow {};
}

int VaultListModel::rowOf(const QString& id) const
{
    const Rows& rows = shown();
    if (rows.rowOfId.isEmpty() && !rows.assets.isEmpty()) {
        rows.rowOfId.reserve(rows.assets.size());
        for (qsizetype i = rows.assets.size() - 1; i >= 0; --i)
            rows.rowOfId.insert(rows.assets[i].id, int(i)); // the first row of an id wins
    }
    return rows.rowOfId.value(id, -1);
}

} // namespace larkspan
