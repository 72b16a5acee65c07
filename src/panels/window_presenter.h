#pragma once

#include "panels/window_geometry.h"
#include "platform/accessibility_settings.h"
#include "platform/activation_policy.h"
#include "platform/window_system.h"
#include "ui/animator.h"

#include <functional>
#include <memory>
#include <optional>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QString>

class QWidget;

namespace larkspan {

class UserDefaults;
class PresentedWindow;

struct WindowPresenterServices {
    std::shared_ptr<platform::WindowSystem> windowSystem;
    std::shared_ptr<platform::ActivationPolicy> activationPolicy;
    std::shared_ptr<platform::AccessibilitySettings> accessibility;
    UserDefaults* defaults = nullptr; // "larkspan.debugPanel"; none: off
    std::function<bool()> showDockIcon; // the host keeps the Dock icon
    ViewScheduler mainAfter;
    std::function<double()> now; // the time animations run on
    // The available area of the screen windows go on (the one under the pointer, else the
    // primary one); none without a screen.
    std::function<std::optional<QRectF>()> screenArea;
};

struct PanelShowOptions {
    bool animated = true; // false: build, lay out and place it hidden, so the next show is instant
    bool selfSizing = true; // the content's own height drives the panel's
    bool takeKeyboard = true;
};

// Owns every window and floating panel of the application, addressed by id: each is made once and
// reused, and the application's Dock presence follows the ordinary windows. Main thread only.
class WindowPresenter : public QObject {
    Q_OBJECT
public:
    using Content = std::function<QWidget*()>;

    using PanelOptions = PanelShowOptions;

    explicit WindowPresenter(WindowPresenterServices services, QObject* parent = nullptr);
    ~WindowPresenter() override;

    // Made on first use with the desktop's own services, never destroyed.
    static WindowPresenter& shared();
    // Replaces the shared registry (start-up with its own services, tests); the old one is gone.
    static void installShared(WindowPresenterServices services);
    static WindowPresenterServices defaultServices();

    void show(const QString& id, const QString& title, QSize size, const Content& content,
        WindowAnchor anchor = WindowAnchor::center, bool floating = false);
    void showPanel(const QString& id, QSize size, WindowAnchor anchor, const Content& content,
        PanelOptions options = {});
    void hide(const QString& id);
    void close(const QString& id);
    void destroy(const QString& id);
    void makeKey(const QString& id);
    void resizePanel(const QString& id, double contentHeight);

    bool isOpen(const QString& id) const;
    bool isKey(const QString& id) const;
    bool isVisible(const QString& id) const;
    // Visible and on the screen: the window server has mapped it, and it is not fading out. A
    // show the window manager has not carried out yet leaves the screen as it was.
    bool isOnScreen(const QString& id) const;

    // The available area of the screen windows go on now; none without a screen.
    std::optional<QRectF> workArea() const { return screenArea(); }
    // The window of an id, for its owner's own business (and tests); none when not registered.
    QWidget* window(const QString& id) const;

    // What the registry keeps, for tests.
    bool isPanel(const QString& id) const { return panels_.contains(id); }
    bool isHiding(const QString& id) const { return hiding_.contains(id); }
    bool wasMovedByHost(const QString& id) const { return userMoved_.contains(id); }
    bool isPlacing() const { return placing_; }
    bool isResizing(const QString& id) const { return resizeInFlight_.contains(id); }
    bool isShowing(const QString& id) const { return showTargets_.contains(id); }

    // The panel was given the keyboard (shown with it, or made key) and has not lost it since.
    // The window manager may take a moment to hand it over; the answer is true meanwhile, so a
    // hotkey pressed again at once toggles the panel closed rather than asking for the keyboard
    // a second time.
    bool holdsKeyboard(const QString& id) const;

    // What the windows tell the registry.
    void windowDidMove(PresentedWindow* window);
    void windowWillClose(PresentedWindow* window);
    // The host pulls the panel by its background: the moves that follow are the host's.
    void windowWillBeDragged(PresentedWindow* window);
    void windowActivationChanged(PresentedWindow* window);

private:
    PresentedWindow* makePanel(const QString& id, QSize size, const Content& content, bool selfSizing);
    void place(QWidget* window, WindowAnchor anchor);
    void settlePanel(const QString& id, bool animated);
    void followContentHeight(const QString& id);
    void setFrame(PresentedWindow* window, const QRectF& frame);
    void orderOut(const QString& id, PresentedWindow* window);
    void takeKeyboard(const QString& id, PresentedWindow* window);
    void giveKeyboardBack(const QString& id, PresentedWindow* window);
    void logSize(const QString& id, QSize size);
    bool debugPanel() const;
    bool reduceMotion() const;
    bool isOurs(platform::NativeWindow window) const;
    std::optional<QRectF> screenArea() const;
    void forget(const QString& id);
    void stopFade(const QString& id);
    bool instant() const; // no compositor: windows appear and go at once

    WindowPresenterServices services_;
    Animator animator_;

    QHash<QString, QPointer<PresentedWindow>> windows_;
    QSet<QString> panels_;
    QSet<QString> hiding_;
    QSet<QString> userMoved_;
    QSet<QString> dragging_; // a drag began since the panel was last shown
    QSet<QString> keyboardWanted_;
    QSet<QString> activatedSinceShow_;
    bool placing_ = false;
    QHash<QString, QString> lastLoggedSize_;
    QHash<QString, double> wantedContentHeight_;
    QSet<QString> resizeInFlight_;

    // Where the registry last put each window: a move event echoing it is not the host's drag.
    QHash<QString, QPoint> placedAt_;
    // The window that had the keyboard before a panel took it.
    QHash<QString, platform::NativeWindow> keyboardReturn_;
    QHash<QString, dispatch::Cancellable> fades_;
    QHash<QString, QPoint> showTargets_; // where each running show animation is taking its panel
};

} // namespace larkspan
