#pragma once

#include <functional>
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

protected:
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool panel_;
    WindowPresenter* presenter_;
};

} // namespace larkspan
