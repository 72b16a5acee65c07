#pragma once

#include <functional>
#include <QColor>
#include <QWidget>

namespace larkspan {

// A continuous rounded rectangle behind its children, filled and/or outlined one point wide with
// colours read at every paint, so a change of appearance recolours it.
class RoundedBox : public QWidget {
    Q_OBJECT
public:
    using Colour = std::function<QColor()>;

    RoundedBox(qreal radius, Colour fill, Colour stroke = {}, QWidget* parent = nullptr);

    void setFill(Colour fill)
    {
        fill_ = std::move(fill);
        update();
    }
    void setStroke(Colour stroke)
    {
        stroke_ = std::move(stroke);
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
    Colour fill_;
    Colour stroke_;
};

// A box in the card fill (behind a group of rows or a section's controls): radius 6 in the
// panels, 8 in the settings window.
RoundedBox* cardBox(qreal radius, QWidget* parent = nullptr);

} // namespace larkspan
