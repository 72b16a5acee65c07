#pragma once

#include <QRegion>
#include <QWidget>

namespace larkspan {

// The panels' background: a rounded rectangle in the window colour, light or dark with the
// appearance. Nothing blurs what lies behind our windows (X11 has no such thing, and a plain
// compositor only blends), so the fill is opaque: any see-through share would let the text of the
// window beneath show through the panel's own. Only the corners outside the rounded shape are
// see-through, where a compositor blends them (the window is translucent,
// Qt::WA_TranslucentBackground); without one the window is cut to the shape instead (shape()).
class HUDBackground : public QWidget {
    Q_OBJECT

public:
    explicit HUDBackground(QWidget* parent = nullptr);

    qreal radius() const { return radius_; }
    void setRadius(qreal radius);
    // The fill for an appearance, opaque.
    static QColor fill(bool dark);
    // The rounded shape of a background of this size, as a window's mask cuts it.
    static QRegion shape(QSize size, qreal radius);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal radius_ = 12;
};

} // namespace larkspan
