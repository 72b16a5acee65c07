#pragma once

#include <QScrollArea>

namespace larkspan {

// A tab's content that scrolls up and down when the window is shorter than it, never sideways:
// the area asks for the width its content needs (a large desktop font makes it wider), so the
// window grows to show every control instead of cutting the right edge off. It is no stop of
// its own for Tab: the controls inside are, and reaching one scrolls it into view.
class FormScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit FormScrollArea(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
};

} // namespace larkspan
