/*
 * Gives a label its font at construction and its colour through tint(), which writes the chosen
 * colour into the label's own palette. The constructors, setLevel() and a palette change all end
 * there, so the colour follows the appearance.
 */
#include "shell/tinted_label.h"

#include <QEvent>

namespace larkspan {

TintedLabel::TintedLabel(const QString& text, TextStyle style, Foreground level, QWidget* parent)
    : QLabel(text, parent)
    , level_(level)
{
    setFont(Typography::font(style));
    tint();
}

TintedLabel::TintedLabel(const QString& text, TextStyle style, SystemColor color, QWidget* parent)
    : QLabel(text, parent)
    , color_(color)
{
    setFont(Typography::font(style));
    tint();
}

TintedLabel* TintedLabel::caption(const QString& text, QWidget* parent)
{
    auto* label = new TintedLabel(text, TextStyle::caption, Foreground::secondary, parent);
    label->setWordWrap(true);
    return label;
}

void TintedLabel::setLevel(Foreground level)
{
    // While a signal colour is set level_ is empty, so the first level given passes this test and
    // replaces it.
    if (level_ == level)
        return;
    level_ = level;
    color_.reset();
    tint();
}

void TintedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // setPalette() in tint() raises this same event; without the flag tint() would call itself
    // again.
    if (event->type() == QEvent::PaletteChange && !tinting_)
        tint();
}

void TintedLabel::tint()
{
    tinting_ = true;
    // The colour comes from the application's appearance, not from this label's own palette,
    // which holds the previous tint.
    QPalette p = palette();
    const QColor colour = color_ ? Typography::system(*color_) : Typography::foreground(*level_);
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    setPalette(p);
    tinting_ = false;
}

} // namespace larkspan
