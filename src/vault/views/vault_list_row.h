#pragma once

#include "engine/asset.h"
#include "vault/views/vault_tab_model.h"

#include <QStyledItemDelegate>

namespace larkspan {

// One row of the vault list: the item's symbol, its title and, below it, the short second line.
// A selected row sits on the accent wash inside an accent outline. Rows are drawn by the list's
// delegate rather than being widgets, so a vault of thousands of items costs no widget per row.
class VaultListRow {
public:
    explicit VaultListRow(const Asset& asset);
    explicit VaultListRow(VaultRow row);

    const VaultRow& row() const { return row_; }
    QSize sizeHint() const;
    // The size of a row with or without its second line.
    static QSize sizeHint(bool twoLines);
    void paint(QPainter& painter, const QRect& rect, bool selected, qreal pixelRatio) const;

private:
    VaultRow row_;
};

// Draws the list's rows from the VaultRow each item carries under VaultListModel::rowRole. The
// list asks every row's size to lay them out, so the size comes from whether the row has a second
// line alone, and the two sizes are measured once.
class VaultRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    mutable QSize oneLine_;
    mutable QSize twoLines_;
};

} // namespace larkspan

Q_DECLARE_METATYPE(larkspan::VaultRow)
