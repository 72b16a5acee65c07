/*
 * Stacks a headline over a delete button, centred in the pane, and passes each click to the
 * callback given at construction. The texts can be replaced in place, so a selection that grows
 * needs no new pane.
 */
#include "vault/views/vault_selection_pane.h"

#include "vault/views/vault_view_parts.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace larkspan {

VaultSelectionPane::VaultSelectionPane(
    const QString& headline, const QString& deleteTitle, std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("vaultSelection"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addStretch(1);
    headline_ = new TintedLabel(headline, Typography::font(TextStyle::headline), {}, this);
    headline_->setAlignment(Qt::AlignCenter);
    layout->addWidget(headline_, 0, Qt::AlignHCenter);
    delete_ = new QPushButton(deleteTitle, this);
    layout->addWidget(delete_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // Calling an empty std::function throws, so a pane made without a callback has a button that
    // does nothing.
    connect(delete_, &QPushButton::clicked, this, [onDelete = std::move(onDelete)] {
        if (onDelete)
            onDelete();
    });
}

void VaultSelectionPane::setTexts(const QString& headline, const QString& deleteTitle)
{
    headline_->setText(headline);
    delete_->setText(deleteTitle);
}

} // namespace larkspan
