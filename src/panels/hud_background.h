#pragma once

#include <QWidget>

namespace larkspan {

// The panels' translucent background: a rounded rectangle in the window colour, mostly opaque,
// light or dark with the appearance. X11 has no blur behind windows, so it is painted; the
// panel's window must be translucent (Qt::WA_TranslucentBackground) for the corners to show the
// desktop.
class HUDBackground : public QWidget {
    Q_OBJECT

public:
    explicit HUDBackground(QWidget* parent = nullptr);

    qreal radius() const { return radius_; }
    void setRadius(qreal radius);
    // The fill for an appearance.
    static QColor fill(bool dark);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal radius_ = 12;
};

} // namespace larkspan
