#pragma once

#include "vault/asset.h"
#include "vault/views/vault_tab_model.h"

#include <QWidget>

namespace larkspan {

// One row of the vault list: the item's symbol, its title and, below it, the short second line.
// A selected row sits on the accent wash inside an accent outline.
class VaultListRow : public QWidget {
    Q_OBJECT
public:
    explicit VaultListRow(const Asset& asset, QWidget* parent = nullptr);

    const VaultRow& row() const { return row_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VaultRow row_;
    bool selected_ = false;
};

} // namespace larkspan
