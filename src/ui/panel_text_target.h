#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace larkspan {

// A small text button with a larger click target: the button padded 6 left and right and 4 top
// and bottom, the rounded rectangle (radius 5) around it all clickable. Clicks on the padding
// press and release the button as clicks on the button itself would.
class PanelTextTarget : public QWidget {
    Q_OBJECT

public:
    explicit PanelTextTarget(QAbstractButton* button, QWidget* parent = nullptr);

    QAbstractButton* button() const { return button_; }
    // Whether a point of this widget lies in the click target.
    bool hits(const QPoint& pos) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<QAbstractButton> button_;
    bool pressing_ = false;
};

// Wraps the button in its larger target; add the answer to the layout in the button's place.
PanelTextTarget* panelTextTarget(QAbstractButton* button);

} // namespace larkspan
