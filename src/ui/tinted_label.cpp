/*
 * Keeps a label's text colour in step with the application's appearance by storing a function that
 * yields the colour, not the colour itself. Construction, setTint and a change of the
 * application's palette all lead to applyTint, which calls the function and writes the result into
 * the label's palette.
 */
#include "ui/tinted_label.h"

#include <QEvent>

namespace larkspan {

TintedLabel::TintedLabel(const QString& text, const QFont& font, Tint tint, QWidget* parent)
    : QLabel(parent)
    , tint_(std::move(tint))
{
    // Whatever it shows, a host's label or an agent's reply, is text, never markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    applyTint();
}

TintedLabel::TintedLabel(const QString& text, TextStyle style, Foreground level, QWidget* parent)
    : TintedLabel(text, Typography::font(style), foreground(level), parent)
{
}

TintedLabel::TintedLabel(const QString& text, TextStyle style, SystemColor color, QWidget* parent)
    : TintedLabel(text, Typography::font(style), system(color), parent)
{
}

TintedLabel* TintedLabel::caption(const QString& text, QWidget* parent)
{
    auto* label = new TintedLabel(text, TextStyle::caption, Foreground::secondary, parent);
    label->setWordWrap(true);
    return label;
}

TintedLabel::Tint TintedLabel::foreground(Foreground level)
{
    // The level is captured by value, as the function outlives this call.
    return [level] { return Typography::foreground(level); };
}

TintedLabel::Tint TintedLabel::system(SystemColor color)
{
    return [color] { return Typography::system(color); };
}

TintedLabel::Tint TintedLabel::brand(BrandRole role)
{
    return [role] { return Brand::color(role); };
}

void TintedLabel::setTint(Tint tint)
{
    tint_ = std::move(tint);
    applyTint();
}

bool TintedLabel::event(QEvent* event)
{
    // The setPalette call in applyTint sends this label a PaletteChange, a different event, so the
    // handler does not set itself off again.
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyTint();
    return QLabel::event(event);
}

void TintedLabel::applyTint()
{
    // The colour comes from the application's appearance, not from this label's own palette,
    // which holds the previous tint.
    const QColor colour = tint_ ? tint_() : Typography::foreground(Foreground::primary);
    // Starting from the label's current palette leaves its other colour roles as they are.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    setPalette(p);
}

} // namespace larkspan
