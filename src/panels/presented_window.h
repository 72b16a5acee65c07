#pragma once

#include <functional>
#include <optional>
#include <QPointF>
#include <QWidget>

namespace larkspan {

class WindowPresenter;

// A window or floating panel of the registry: the top-level that hosts a view and tells the
// registry when it moves or closes.
class PresentedWindow : public QWidget {
    Q_OBJECT
public:
    PresentedWindow(const QString& id, bool panel, WindowPresenter* presenter);

    QString id() const { return objectName(); }
    bool isPanel() const { return panel_; }
    // The registry lets go first when it destroys a window, so its close runs no bookkeeping.
    void detach() { presenter_ = nullptr; }

    // How far the pointer travels with the button held before a press on the background becomes
    // a drag of the panel. A click (even one whose press and release arrive together) never
    // gets that far, so it never hands the pointer to the window manager.
    static constexpr double dragThreshold = 4;

    // Cuts the window to a rounded rectangle of this corner radius at every size (0: no cut), for
    // a screen without a compositor, where the corners cannot be see-through.
    void setRoundedMask(qreal radius);

    // What the window's owner does with a key pressed in it that nothing inside took (no
    // shortcut, no focused control): true when it acted on it.
    using KeyIntake = std::function<bool(QKeyEvent*)>;
    void setKeyIntake(KeyIntake intake) { keyIntake_ = std::move(intake); }

protected:
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool panel_;
    WindowPresenter* presenter_;
    qreal maskRadius_ = 0;
    std::optional<QPointF> pressedAt_; // global, while the left button is held on the background
    KeyIntake keyIntake_;
};

} // namespace larkspan
