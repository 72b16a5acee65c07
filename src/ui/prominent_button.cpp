/*
 * Fills a push button through a generated style sheet: setProminent hands the brand accent to
 * setFilled, which derives the text, pressed and disabled colours from that one fill.
 */
#include "ui/prominent_button.h"

#include "ui/brand.h"

#include <QPushButton>

namespace larkspan {

void setProminent(QPushButton* button, bool prominent)
{
    if (!prominent) {
        // An empty sheet also removes a fill that setFilled gave.
        button->setStyleSheet({});
        return;
    }
    setFilled(button, Brand::color(BrandRole::accent));
}

void setFilled(QPushButton* button, const QColor& fill)
{
    const QColor text = Brand::textOn(fill);
    QColor faded = fill;
    faded.setAlphaF(0.35);
    QColor fadedText = text;
    fadedText.setAlphaF(0.7);
    // Pressed, a light fill (under dark text) darkens less, so the text keeps reading.
    const QColor pressed = fill.darker(text == QColor(Qt::white) ? 120 : 110);
    // The disabled colours need HexArgb: plain name() drops the alpha, and the 0.35 and 0.7 fades
    // would be lost.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                         " border-radius: 5px; padding: 4px 12px; }"
                                         "QPushButton:pressed { background: %3; }"
                                         "QPushButton:disabled { background: %4; color: %5; }")
                              .arg(fill.name(), text.name(), pressed.name(), faded.name(QColor::HexArgb),
                                  fadedText.name(QColor::HexArgb)));
}

} // namespace larkspan
