/*
 * Shows one ask either as working, with a spinner and a line refreshed every second, or as failed,
 * with the reason and a dismiss button. The constructor picks the form once from
 * pendingRowState(); later ticks change only the line's text. An ask that fails afterwards
 * therefore needs a new row.
 */
#include "producer/views/pending_row.h"

#include "producer/views/producer_card_models.h"
#include "ui/panel_icon_button.h"
#include "ui/panel_labels.h"
#include "ui/typography.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace larkspan {

// Without a `now` function the row uses the system's UTC time. `onDismissFailed` must be callable
// for a failed ask, since the click calls it unchecked.
PendingRow::PendingRow(PendingInstruction p, std::function<void(const QString& id)> onDismissFailed,
    std::function<QDateTime()> now, QWidget* parent)
    : QWidget(parent)
    , p_(std::move(p))
    , now_(now ? std::move(now) : [] { return QDateTime::currentDateTimeUtc(); })
{
    // Reads the members `p_` and `now_`, because both parameters may have been moved from by this
    // point.
    const PendingRowState model = pendingRowState(p_, now_());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const QColor orange = Typography::system(SystemColor::orange);
    if (model.failed) {
        row->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle.fill"),
                           Typography::pixelSize(TextStyle::caption2), orange),
            0, Qt::AlignTop);
    } else {
        row->addWidget(new MiniSpinner, 0, Qt::AlignTop);
    }

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    line_ = panelLabel(model.line, Typography::font(TextStyle::caption2),
        Typography::foreground(model.failed ? Foreground::primary : Foreground::secondary),
        { .wrap = true, .maxLines = 2 });
    texts->addWidget(line_);
    if (model.failed) {
        texts->addWidget(panelLabel(model.reason, Typography::font(TextStyle::caption2), orange,
            { .wrap = true, .selectable = true }));
    }
    row->addLayout(texts, 1);
    row->addSpacing(2);

    if (model.failed) {
        auto* dismiss = new PanelIconButton(
            QStringLiteral("xmark.circle"), 12, std::nullopt, QStringLiteral("Dismiss"));
        dismiss->setAccessibleName(QStringLiteral("Dismiss failed instruction"));
        // The handler keeps its own copy of the id and hands that to the callback, which decides
        // what happens to the ask; the row does not remove itself.
        const QString id = p_.id;
        connect(dismiss, &QAbstractButton::clicked, this, [onDismissFailed, id] { onDismissFailed(id); });
        row->addWidget(dismiss, 0, Qt::AlignTop);
    } else {
        // Only a working row ticks; a failed one keeps the text it was built with. The timer is a
        // member, so it stops when the row is destroyed.
        tick_.setInterval(1000);
        connect(&tick_, &QTimer::timeout, this, &PendingRow::redraw);
        tick_.start();
    }
}

QString PendingRow::lineText() const
{
    return line_->text();
}

void PendingRow::redraw()
{
    // Computes the line afresh from the stored ask and the current time, so a late or missed tick
    // adds no drift.
    line_->setText(pendingRowState(p_, now_()).line);
}

} // namespace larkspan
