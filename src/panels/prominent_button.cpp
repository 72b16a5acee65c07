/*
 * Makes a button prominent by writing its whole look, in normal, pressed and disabled states, into
 * a style sheet of its own.
 */
#include "panels/prominent_button.h"

#include "shell/brand.h"

#include <QPushButton>

namespace larkspan {

void setProminent(QPushButton* button, bool prominent)
{
    if (!prominent) {
        button->setStyleSheet({});
        return;
    }
    const QColor accent = Brand::color(BrandRole::accent);
    QColor faded = accent;
    faded.setAlphaF(0.35);
    // The faded colour is written with its alpha (#AARRGGBB), because the plain name() form would
    // drop it and the disabled button would look enabled.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                       " border-radius: 5px; padding: 4px 12px; }"
                       "QPushButton:pressed { background: %2; }"
                       "QPushButton:disabled { background: %3; color: rgba(255,255,255,0.7); }")
            .arg(accent.name(), accent.darker(120).name(), faded.name(QColor::HexArgb)));
}

} // namespace larkspan
