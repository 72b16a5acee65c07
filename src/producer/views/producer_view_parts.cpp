/*
 * Makes styled labels, buttons, rows and boxes, so that callers need not repeat fonts, colours and
 * size policies. The functions return new objects, many of them without a parent, which the caller
 * must place in a layout or give an owner. The label makers start from the colour version of
 * textLabel and then swap the font or flags, and innerBox adds an outline to box. ElidedLabel
 * keeps the whole text apart from the shown text and cuts it again when the text or the size
 * changes.
 */
#include "producer/views/producer_view_parts.h"

#include "ui/brand.h"
#include "ui/prominent_button.h"
#include "ui/symbols.h"

#include <cmath>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace larkspan {

// The Ignored width policy lets the layout choose the width; otherwise a long path would widen
// everything around it.
ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// The whole text is stored first because text() holds the cut form afterwards; read it back with
// fullText().
void ElidedLabel::setFullText(const QString& text)
{
    full_ = text;
    setToolTip(text);
    elide();
}

// The inherited minimum follows the text now shown and would stop the label from shrinking
// further. The 40 matches the floor in elide().
QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(40, QLabel::minimumSizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

// Cuts from full_ each time, so widening brings letters back. A label with no width yet is cut as
// if it were 40 wide.
void ElidedLabel::elide()
{
    setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(40, width())));
}

QLabel* textLabel(const QString& text, TextStyle style, const QColor& color, bool wrap)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Typography::font(style));
    label->setWordWrap(wrap);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

QLabel* textLabel(const QString& text, TextStyle style, Foreground level, bool wrap)
{
    return textLabel(text, style, Typography::foreground(level), wrap);
}

void setSymbol(QLabel* label, const QString& name, qreal size, const QColor& color)
{
    label->setPixmap(Symbols::pixmap(name, size, 2.0, color));
    // The size is rounded up and given 2 spare pixels: 11 becomes 13, 10.5 also 13. Symbols of
    // equal size can then be swapped without moving their neighbours.
    label->setFixedSize(int(std::ceil(size)) + 2, int(std::ceil(size)) + 2);
    label->setAlignment(Qt::AlignCenter);
}

QLabel* symbol(const QString& name, qreal size, const QColor& color)
{
    auto* label = new QLabel;
    setSymbol(label, name, size, color);
    return label;
}

QPushButton* smallButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFont(Typography::font(TextStyle::callout));
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QPushButton* prominentButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setProminent(button);
    return button;
}

QPushButton* plainButton(const QString& title, TextStyle style, const QColor& color, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Typography::font(style));
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 0; color: %1; text-align: left; }")
            .arg(color.name()));
    return button;
}

QWidget* row(std::initializer_list<QWidget*> widgets, int spacing, bool stretchAtEnd)
{
    auto* w = new QWidget;
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* child : widgets)
        layout->addWidget(child);
    if (stretchAtEnd)
        layout->addStretch(1);
    return w;
}

QLabel* bold(const QString& text, TextStyle style)
{
    QLabel* label = textLabel(text, style);
    label->setFont(Typography::font(style, QFont::Bold));
    return label;
}

QLabel* mono(const QString& text, TextStyle style)
{
    QLabel* label = textLabel(text, style);
    label->setFont(Typography::monospaced(style));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QVBoxLayout* columnOf(QWidget* w, int spacing, int margin)
{
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

// Captures the role and not a colour, so the brand colour is looked up when the box asks for it.
RoundedBox* box(BrandRole fill)
{
    return new RoundedBox(8, [fill] { return Brand::color(fill); });
}

RoundedBox* innerBox(BrandRole fill)
{
    RoundedBox* b = box(fill);
    b->setStroke([] { return Typography::foreground(Foreground::quaternary); });
    return b;
}

} // namespace larkspan
