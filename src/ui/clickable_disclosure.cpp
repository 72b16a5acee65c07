/*
 * Draws a title row with a chevron and shows or hides the content below it. A click, the Space key
 * on the focused row and a screen reader's press all lead to toggle. setExpanded records the new
 * state first, then updates the content's visibility, starts the chevron's turn, and tells
 * assistive technology and signal listeners.
 */
#include "ui/clickable_disclosure.h"

#include "ui/accessible_control.h"
#include "ui/symbols.h"
#include "ui/typography.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace larkspan {

// The title row: a flat button over the whole width, painting the chevron and the title.
class DisclosureRow : public QAbstractButton {
public:
    explicit DisclosureRow(QWidget* parent)
        : QAbstractButton(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(Typography::font(TextStyle::body));
        setFocusPolicy(Qt::TabFocus);
    }

    // Degrees clockwise: 0 points right for closed, 90 points down for open. Code that sets it
    // must also call update() to have it drawn.
    qreal angle = 0;

    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return QSize(chevronSide + spacing + fm.horizontalAdvance(text()), qMax(fm.height(), chevronSide));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QImage chevron
            = Symbols::image(QStringLiteral("chevron.right"), Typography::pixelSize(TextStyle::caption2),
                devicePixelRatioF(), Typography::foreground(Foreground::secondary, palette()));
        const QPointF centre(chevronSide / 2.0, height() / 2.0);
        if (!chevron.isNull()) {
            // The image holds device pixels, so centring needs its logical size: 20 pixels at a
            // ratio of 2 count as 10.
            const QSizeF size = chevron.deviceIndependentSize();
            p.save();
            // Moving the origin to the centre makes the chevron turn in place rather than swing
            // round the row's corner.
            p.translate(centre);
            p.rotate(angle);
            p.drawImage(QPointF(-size.width() / 2, -size.height() / 2), chevron);
            p.restore();
        }
        p.setPen(Typography::foreground(Foreground::primary, palette()));
        p.setFont(font());
        const QRect textRect = rect().adjusted(chevronSide + spacing, 0, 0, 0);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    static constexpr int chevronSide = 10;
    static constexpr int spacing = 6;
};

ClickableDisclosure::ClickableDisclosure(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , row_(new DisclosureRow(this))
    , indent_(new QWidget(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    row_->setText(title);
    row_->setAccessibleName(title);
    AccessibleControl control;
    // The callbacks read the live title and state, so later changes need no new registration.
    control.name = [this] { return row_->text(); };
    control.expanded = [this] { return expanded_; };
    control.press = [this] { toggle(); };
    makeAccessible(row_, std::move(control));
    column->addWidget(row_);
    auto* indentLayout = new QVBoxLayout(indent_);
    // Equals the chevron's 10 plus the gap of 6, so the content lines up under the title.
    indentLayout->setContentsMargins(16, 0, 0, 0);
    indentLayout->setSpacing(0);
    column->addWidget(indent_);
    indent_->setVisible(false);

    connect(row_, &QAbstractButton::clicked, this, &ClickableDisclosure::toggle);
    if (content)
        setContent(content);
}

QString ClickableDisclosure::title() const
{
    return row_->text();
}

void ClickableDisclosure::setTitle(const QString& title)
{
    row_->setText(title);
    row_->setAccessibleName(title);
    row_->updateGeometry();
}

void ClickableDisclosure::setContent(QWidget* content)
{
    // The old content is deleted, not handed back; the layout makes indent_ the parent of the new
    // one.
    if (content_)
        delete content_;
    content_ = content;
    if (content_)
        indent_->layout()->addWidget(content_);
}

void ClickableDisclosure::setExpanded(bool expanded)
{
    // Setting the same state again starts no turn and sends no announcement or signal.
    if (expanded == expanded_)
        return;
    expanded_ = expanded;
    indent_->setVisible(expanded_);
    // Starts from the angle drawn now, so reversing in mid-turn does not jump: from 60 back to 0,
    // half progress gives 30.
    const qreal from = row_->angle;
    const qreal to = expanded_ ? 90.0 : 0.0;
    turn_ = motion_.run(easeOutTiming(0.14), [this, from, to](double p) {
        row_->angle = from + (to - from) * p;
        row_->update();
    });
    // Must follow the change to expanded_, because a reader told of it asks for the state through
    // the callback above.
    announceExpanded(row_);
    Q_EMIT expandedChanged(expanded_);
}

qreal ClickableDisclosure::chevronAngle() const
{
    return row_->angle;
}

QWidget* ClickableDisclosure::titleRow() const
{
    return row_;
}

} // namespace larkspan
