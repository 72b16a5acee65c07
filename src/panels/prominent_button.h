#pragma once

class QPushButton;

namespace larkspan {

// The filled button of the one action a view leads to: white text on the brand accent. Drawn by
// a style sheet rather than the style, which lightens a coloured button in a dark appearance
// until white text no longer reads on it. Pressed, the accent darkens; disabled, it fades.
// `prominent` false gives the button back to the style.
void setProminent(QPushButton* button, bool prominent = true);

} // namespace larkspan
