#pragma once

class QColor;
class QPushButton;

namespace larkspan {

// The filled button of the one action a view leads to: the brand accent, under white text where
// the accent is deep and dark text where it is light (the dark appearance). Drawn by a style
// sheet rather than the style, which lightens a coloured button until its text no longer reads.
// Pressed, the fill darkens; disabled, it fades. `prominent` false gives the button back to the
// style.
void setProminent(QPushButton* button, bool prominent = true);

// The same form with any fill (a warning card's button), its text chosen to read on it.
void setFilled(QPushButton* button, const QColor& fill);

} // namespace larkspan
