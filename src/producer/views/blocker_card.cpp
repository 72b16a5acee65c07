#include "producer/views/blocker_card.h"

#include "producer/views/button_flow.h"
#include "producer/views/producer_card_models.h"
#include "ui/brand.h"
#include "ui/panel_labels.h"
#include "ui/typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace larkspan {

BlockerCard::BlockerCard(
    StagedMessage m, std::function<void()> onDismiss, std::function<void()> onFix, QWidget* parent)
    : QWidget(parent)
    , m_(std::move(m))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);

    const QFont caption2 = Typography::font(TextStyle::caption2);
    // The title wraps rather than pushing "not sent" (and with it the card) past the panel's edge
    // at a large font.
    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    header->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), caption2.pixelSize(),
                          Brand::color(BrandRole::warnText)),
        0, Qt::AlignTop);
    header->addWidget(panelLabel(QStringLiteral("Your producer got stuck"),
                          Typography::font(TextStyle::caption2, QFont::Bold),
                          Typography::foreground(Foreground::primary), { .wrap = true }),
        1, Qt::AlignTop);
    header->addWidget(
        panelLabel(QStringLiteral("not sent"), caption2, Typography::foreground(Foreground::secondary)), 0,
        Qt::AlignTop);
    column->addLayout(header);

    // Its first six lines, ending in "…" when there is more; a click or a key shows all of it.
    column->addWidget(panelLabel(m_.text, Typography::font(TextStyle::callout),
        Typography::foreground(Foreground::primary), { .wrap = true, .maxLines = 6, .selectable = true }));
    const QString needs = blockerNeedsText(m_.note);
    if (!needs.isEmpty()) {
        column->addWidget(panelLabel(needs, caption2, Typography::foreground(Foreground::secondary),
            { .wrap = true, .selectable = true }));
    }

    // Each button keeps its whole title: in a narrow panel "Dismiss" goes below "Fix setup…".
    auto* buttons = new ButtonFlow(6);
    auto* fix = new QPushButton(QStringLiteral("Fix setup…"));
    auto* dismiss = new QPushButton(QStringLiteral("Dismiss"));
    // Beside a draft's "Dismiss", a screen reader tells which card each one clears.
    dismiss->setAccessibleName(QStringLiteral("Dismiss blocker"));
    for (QPushButton* b : { fix, dismiss }) {
        b->setFont(Typography::font(TextStyle::callout));
        b->setFocusPolicy(Qt::TabFocus);
        buttons->addWidget(b);
    }
    connect(fix, &QPushButton::clicked, this, [onFix] { onFix(); });
    connect(dismiss, &QPushButton::clicked, this, [onDismiss] { onDismiss(); });
    column->addLayout(buttons);
}

void BlockerCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Brand::isDark(palette());
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(path, Brand::color(BrandRole::warnWash, dark));
    QColor outline = Brand::color(BrandRole::warnText, dark);
    outline.setAlphaF(outline.alphaF() * 0.3);
    p.setPen(QPen(outline, 1));
    p.drawPath(path);
}

} // namespace larkspan
