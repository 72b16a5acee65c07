#include "panels/window_presenter.h"

#include "engine/event_log.h"
#include "engine/preset_store.h"
#include "panels/hud_background.h"
#include "panels/presented_window.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/keyboard_loan.h"
#include "platform/user_defaults.h"
#include "runner/action_runner.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace larkspan {

namespace {

constexpr double showSeconds = 0.16;
constexpr double hideSeconds = 0.12;
constexpr double resizeSeconds = 0.15;

const QString debugPanelKey = QStringLiteral("larkspan.debugPanel");

WindowPresenter*& sharedSlot()
{
    static WindowPresenter* presenter = nullptr;
    return presenter;
}

// Watches a panel's content for a new preferred height when the content sizes the panel.
class ContentSizeWatcher : public QObject {
public:
    ContentSizeWatcher(QWidget* content, std::function<void()> changed)
        : QObject(content)
        , changed_(std::move(changed))
    {
        content->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            changed_();
        return false;
    }

private:
    std::function<void()> changed_;
};

// A panel is frameless, so its frame is its geometry. Qt's frame geometry adds the margins it
// reads from the window manager's frame, and read while the window manager is still fitting that
// frame to a new window they can be negative: a panel settled on them came out one pixel wide.
QRectF frameOf(QWidget* w)
{
    return QRectF(w->geometry());
}

QPointF lerp(QPointF a, QPointF b, double t)
{
    return a + (b - a) * t;
}

// The corner radius of the rounded background a panel's content draws; none draws square.
qreal roundedRadius(QWidget* content)
{
    auto* hud = dynamic_cast<HUDBackground*>(content);
    if (!hud)
        hud = content->findChild<HUDBackground*>();
    return hud ? hud->radius() : 0;
}

} // namespace

WindowPresenter::WindowPresenter(WindowPresenterServices services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , animator_(services_.mainAfter, services_.now)
{
}

WindowPresenter::~WindowPresenter()
{
    for (auto& fade : fades_)
        fade.cancel();
    for (const auto& w : std::as_const(windows_)) {
        if (w) {
            w->detach();
            delete w.data();
        }
    }
}

WindowPresenterServices WindowPresenter::defaultServices()
{
    WindowPresenterServices s;
    s.windowSystem = platform::makeWindowSystem();
    s.activationPolicy = platform::makeActivationPolicy();
    s.accessibility = platform::makeAccessibilitySettings();
    static SettingsUserDefaults defaults;
    s.defaults = &defaults;
    s.showDockIcon = [] { return ActionRunner::shared().store().settings().showDockIcon; };
    s.mainAfter = realTimeScheduler();
    s.now = [] { return steadyClock().now(); };
    s.screenArea = []() -> std::optional<QRectF> {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return std::nullopt;
        return QRectF(screen->availableGeometry());
    };
    return s;
}

WindowPresenter& WindowPresenter::shared()
{
    if (!sharedSlot())
        sharedSlot() = new WindowPresenter(defaultServices());
    return *sharedSlot();
}

void WindowPresenter::installShared(WindowPresenterServices services)
{
    delete sharedSlot();
    sharedSlot() = new WindowPresenter(std::move(services));
}

// --- ordinary windows

void WindowPresenter::show(const QString& id, const QString& title, QSize size, const Content& content,
    WindowAnchor anchor, bool floating)
{
    PresentedWindow* w = windows_.value(id);
    if (!w) {
        w = new PresentedWindow(id, false, this);
        Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
            | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
        if (floating)
            flags |= Qt::WindowStaysOnTopHint;
        w->setWindowFlags(flags);
        w->setWindowTitle(title);
        auto* layout = new QVBoxLayout(w);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content());
        w->setFixedSize(size);
        placing_ = true;
        place(w, anchor);
        placing_ = false;
        windows_.insert(id, w);
    }
    if (services_.activationPolicy->mode() != platform::ActivationMode::regular)
        services_.activationPolicy->setMode(platform::ActivationMode::regular);
    hiding_.remove(id);
    stopFade(id);
    w->setWindowOpacity(1);
    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    w->activateWindow();
    // Opened from outside (a forwarded link, the tray) the window manager may hold Qt's own
    // request back as focus stealing; the host asked for this window, so it comes forward.
    services_.windowSystem->activate(w->winId());
}

// --- floating panels

PresentedWindow* WindowPresenter::makePanel(
    const QString& id, QSize size, const Content& content, bool selfSizing)
{
    auto* w = new PresentedWindow(id, true, this);
    w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* view = content();
    layout->addWidget(view);
    // Without a compositor a translucent corner shows black: the window is cut to the rounded
    // shape its background draws instead.
    if (services_.windowSystem->compositing())
        w->setAttribute(Qt::WA_TranslucentBackground);
    else
        w->setRoundedMask(roundedRadius(view));
    // A panel its content does not size is sized by the registry alone: the window's layout must
    // not hold it at the content's minimum, or it would grow down from its top past the screen.
    if (!selfSizing)
        layout->setSizeConstraint(QLayout::SetNoConstraint);
    w->resize(size);
    if (selfSizing) {
        // The content's preferred height is the panel's, the way the content asks for it.
        new ContentSizeWatcher(view, [this, id] { followContentHeight(id); });
    }
    w->ensurePolished();
    layout->activate();
    w->resize(size);
    return w;
}

void WindowPresenter::followContentHeight(const QString& id)
{
    PresentedWindow* w = windows_.value(id);
    QLayout* layout = w ? w->layout() : nullptr;
    if (!layout)
        return;
    // The content's own layout has just changed, but the window's layout still holds the
    // content's earlier sizes and the window the minimum height they gave: a shorter height
    // would be held at that minimum. Bring both up to date first.
    if (QWidget* content = layout->count() ? layout->itemAt(0)->widget() : nullptr)
        content->updateGeometry();
    layout->activate();
    const int wanted = layout->sizeHint().height();
    if (wanted <= 0 || wanted == w->height())
        return;
    const bool was = placing_;
    placing_ = true;
    w->resize(w->width(), wanted);
    placing_ = was;
}

void WindowPresenter::showPanel(
    const QString& id, QSize size, WindowAnchor anchor, const Content& content, PanelOptions options)
{
    PresentedWindow* w = windows_.value(id);
    if (!w) {
        w = makePanel(id, size, content, options.selfSizing);
        windows_.insert(id, w);
        panels_.insert(id);
    }
    // A fade-out still running must not order the panel out after this show.
    hiding_.remove(id);
    stopFade(id);

    placing_ = true;
    if (!userMoved_.contains(id))
        place(w, anchor);
    placing_ = false;

    if (!options.animated) {
        // Built, laid out and placed with its native window made, but not mapped.
        w->winId();
        return;
    }

    if (options.takeKeyboard)
        keyboardWanted_.insert(id);
    else if (!w->isVisible())
        keyboardWanted_.remove(id);
    activatedSinceShow_.remove(id);
    dragging_.remove(id);

    const QPoint target = w->pos();
    placing_ = true;
    // A panel that takes the keyboard still comes in through the fade's frames where nothing
    // composites (they draw nothing there): its activation is only let through by the window
    // manager once the frames have brought the server's time forward.
    const bool fade = !instant() || options.takeKeyboard;
    const bool slide
        = fade && anchor == WindowAnchor::rightEdge && !reduceMotion() && !userMoved_.contains(id);
    const QPoint from = slide ? target + QPoint(int(windowGeometry::slideDistance), 0) : target;
    if (slide)
        w->move(from);

    w->setAttribute(Qt::WA_ShowWithoutActivating, !options.takeKeyboard);
    if (options.takeKeyboard && !w->isVisible()) {
        const platform::NativeWindow active = services_.windowSystem->activeWindow();
        if (active && !isOurs(active))
            keyboardReturn_.insert(id, active);
    }
    // From here a height the content asks for waits for the show's end (its first measurement
    // comes with the show itself).
    if (fade)
        showTargets_.insert(id, target);
    w->setWindowOpacity(fade ? 0 : 1);
    w->show();
    w->raise();
    services_.windowSystem->makeFloatingPanel(w->winId());
    if (options.takeKeyboard)
        takeKeyboard(id, w);

    logSize(id, w->size());
    placedAt_.insert(id, target);

    if (!fade) {
        // Nothing blends a fade: the window is there at once, whole, where it belongs.
        placing_ = false;
        return;
    }

    QPointer<PresentedWindow> guard(w);
    fades_.insert(id,
        animator_.run(
            showSeconds, Animator::showCurve(),
            [guard, from, target](double t) {
                if (!guard)
                    return;
                guard->setWindowOpacity(t);
                if (from != target)
                    guard->move(lerp(from, target, t).toPoint());
            },
            [this, id, guard, target] {
                showTargets_.remove(id);
                if (guard) {
                    guard->move(target);
                    // A height asked for while it came in is applied now, in one step, about
                    // the centre it was placed on.
                    settlePanel(id, false);
                    placing_ = true;
                }
                services_.mainAfter(0, [this] { placing_ = false; });
            }));
}

void WindowPresenter::stopFade(const QString& id)
{
    fades_.take(id).cancel();
    // A show cut short still lands where it was going, takes the height asked for meanwhile,
    // and lets go of the placing guard it held.
    if (showTargets_.contains(id)) {
        const QPoint target = showTargets_.take(id);
        if (PresentedWindow* w = windows_.value(id)) {
            placing_ = true;
            w->move(target);
            settlePanel(id, false);
        }
        placing_ = false;
    }
}

bool WindowPresenter::instant() const
{
    return !services_.windowSystem->compositing();
}

namespace {

// A send fired from the panel hands the keyboard back to the window it was taken from, which only
// the desktop the engines drive can name (on Wayland the compositor's, not ours).
void recordKeyboardLoan()
{
    if (const auto holder = platform::desktop().workspace().keyboardFocus())
        platform::keyboardLoan::record(ax::ProcessId(QCoreApplication::applicationPid()), *holder);
}

} // namespace

void WindowPresenter::takeKeyboard(const QString& id, PresentedWindow* w)
{
    recordKeyboardLoan();
    w->activateWindow();
    // Qt's own request may be refused by the window manager's focus-stealing prevention when
    // another application has the keyboard; the window system's request is let through.
    services_.windowSystem->activate(w->winId());
}

void WindowPresenter::makeKey(const QString& id)
{
    PresentedWindow* w = windows_.value(id);
    if (!w)
        return;
    if (panels_.contains(id))
        keyboardWanted_.insert(id);
    recordKeyboardLoan();
    w->activateWindow();
    services_.windowSystem->activate(w->winId());
}

void WindowPresenter::logSize(const QString& id, QSize size)
{
    const QString text = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    if (lastLoggedSize_.value(id) == text && lastLoggedSize_.contains(id))
        return;
    lastLoggedSize_.insert(id, text);
    eventLog::log(QStringLiteral("panel"), QStringLiteral("SHOW"), 0, id + QLatin1Char(' ') + text);
}

// --- hiding, closing, destroying

void WindowPresenter::hide(const QString& id)
{
    PresentedWindow* w = windows_.value(id);
    if (!w || !w->isVisible())
        return;
    keyboardWanted_.remove(id);
    const bool hadKeyboard = w->isActiveWindow();
    stopFade(id);
    if (instant() && !hadKeyboard) {
        hiding_.remove(id);
        orderOut(id, w);
        return;
    }
    hiding_.insert(id);
    QPointer<PresentedWindow> guard(w);
    const double from = w->windowOpacity();
    fades_.insert(id,
        animator_.run(
            hideSeconds, QEasingCurve(QEasingCurve::InQuad),
            [guard, from](double t) {
                if (guard)
                    guard->setWindowOpacity(from * (1 - t));
            },
            [this, id, guard] {
                services_.mainAfter(0, [this, id, guard] {
                    // Nobody showed it again meanwhile: order it out.
                    if (hiding_.remove(id) && guard)
                        orderOut(id, guard);
                });
            }));
}

void WindowPresenter::orderOut(const QString& id, PresentedWindow* w)
{
    dragging_.remove(id);
    keyboardWanted_.remove(id);
    const bool hadKeyboard = w->isActiveWindow();
    w->hide();
    w->setWindowOpacity(1);
    if (hadKeyboard)
        giveKeyboardBack(id, w);
    else
        keyboardReturn_.remove(id);
}

void WindowPresenter::giveKeyboardBack(const QString& id, PresentedWindow*)
{
    // So the meeting gets the keyboard back once the panel is gone.
    const platform::NativeWindow previous = keyboardReturn_.take(id);
    if (previous)
        services_.windowSystem->activate(previous);
}

void WindowPresenter::close(const QString& id)
{
    if (PresentedWindow* w = windows_.value(id))
        w->close();
}

void WindowPresenter::forget(const QString& id)
{
    stopFade(id);
    windows_.remove(id);
    panels_.remove(id);
    hiding_.remove(id);
    placedAt_.remove(id);
    resizeInFlight_.remove(id);
    dragging_.remove(id);
    keyboardWanted_.remove(id);
    activatedSinceShow_.remove(id);
}

void WindowPresenter::destroy(const QString& id)
{
    PresentedWindow* w = windows_.value(id);
    if (!w)
        return;
    // wantedContentHeight and lastLoggedSize are kept for the window built in its place.
    forget(id);
    userMoved_.remove(id);
    w->detach();
    const bool hadKeyboard = w->isVisible() && w->isActiveWindow();
    w->close();
    if (hadKeyboard)
        giveKeyboardBack(id, w);
    else
        keyboardReturn_.remove(id);
    w->deleteLater();
}

void WindowPresenter::windowWillClose(PresentedWindow* w)
{
    const QString id = w->id();
    if (windows_.value(id) != w)
        return;
    const bool wasPanel = panels_.contains(id);
    const bool hadKeyboard = w->isActiveWindow();
    forget(id);
    w->detach();
    w->deleteLater();
    if (wasPanel) {
        if (hadKeyboard)
            giveKeyboardBack(id, w);
        return;
    }
    services_.mainAfter(0, [this] {
        for (auto it = windows_.cbegin(); it != windows_.cend(); ++it) {
            if (!panels_.contains(it.key()))
                return;
        }
        if (!(services_.showDockIcon && services_.showDockIcon()))
            services_.activationPolicy->setMode(platform::ActivationMode::accessory);
    });
}

void WindowPresenter::windowDidMove(PresentedWindow* w)
{
    if (placing_)
        return;
    const QString id = w->id();
    if (!panels_.contains(id) || windows_.value(id) != w)
        return;
    // Only a drag moves a panel for the host. A window manager moves windows for its own reasons
    // too (mapping, a late configure of an earlier frame); none of those is the host's choice.
    if (!dragging_.contains(id))
        return;
    // A late echo of where the registry put it is not a drag.
    if (placedAt_.contains(id) && placedAt_.value(id) == w->pos())
        return;
    userMoved_.insert(id);
}

void WindowPresenter::windowWillBeDragged(PresentedWindow* w)
{
    const QString id = w->id();
    if (panels_.contains(id) && windows_.value(id) == w)
        dragging_.insert(id);
}

void WindowPresenter::windowActivationChanged(PresentedWindow* w)
{
    const QString id = w->id();
    if (!panels_.contains(id) || windows_.value(id) != w)
        return;
    // A deactivation left over from before the latest show says nothing about this one.
    if (w->isActiveWindow())
        activatedSinceShow_.insert(id);
    else if (activatedSinceShow_.remove(id))
        keyboardWanted_.remove(id);
}

// --- queries

bool WindowPresenter::holdsKeyboard(const QString& id) const
{
    return isKey(id) || (isVisible(id) && keyboardWanted_.contains(id));
}

bool WindowPresenter::isOpen(const QString& id) const
{
    return windows_.value(id) != nullptr;
}

bool WindowPresenter::isKey(const QString& id) const
{
    PresentedWindow* w = windows_.value(id);
    return w && w->isActiveWindow();
}

bool WindowPresenter::isVisible(const QString& id) const
{
    PresentedWindow* w = windows_.value(id);
    return w && w->isVisible() && !hiding_.contains(id);
}

bool WindowPresenter::isOnScreen(const QString& id) const
{
    PresentedWindow* w = windows_.value(id);
    return isVisible(id) && w->windowHandle() && w->windowHandle()->isExposed();
}

QWidget* WindowPresenter::window(const QString& id) const
{
    return windows_.value(id);
}

// --- placing and settling

std::optional<QRectF> WindowPresenter::screenArea() const
{
    return services_.screenArea ? services_.screenArea() : std::nullopt;
}

void WindowPresenter::place(QWidget* w, WindowAnchor anchor)
{
    const std::optional<QPointF> origin
        = windowGeometry::placedOrigin(QSizeF(w->size()), anchor, screenArea());
    if (!origin)
        return;
    w->move(origin->toPoint());
    placedAt_.insert(w->objectName(), w->pos());
}

void WindowPresenter::resizePanel(const QString& id, double contentHeight)
{
    PresentedWindow* w = windows_.value(id);
    if (!w || !panels_.contains(id))
        return;
    wantedContentHeight_.insert(id, contentHeight);
    // A show or a resize under way takes the new height in the one settle at its end.
    const bool busy = resizeInFlight_.contains(id) || showTargets_.contains(id);
    if (debugPanel()) {
        eventLog::log(QStringLiteral("panel"), QStringLiteral("WANT"), 0,
            QStringLiteral("%1 content %2 (window %3, busy %4)")
                .arg(id)
                .arg(qint64(contentHeight))
                .arg(qint64(frameOf(w).height()))
                .arg(busy ? QStringLiteral("true") : QStringLiteral("false")));
    }
    if (!busy)
        settlePanel(id, true);
}

void WindowPresenter::settlePanel(const QString& id, bool animated)
{
    PresentedWindow* w = windows_.value(id);
    if (!w || !wantedContentHeight_.contains(id))
        return;
    const QRectF frame = frameOf(w);
    const auto settled = windowGeometry::settledFrame(
        frame, w->geometry().height(), wantedContentHeight_.value(id), screenArea());
    if (!settled)
        return;
    if (debugPanel()) {
        eventLog::log(QStringLiteral("panel"), animated ? QStringLiteral("RESIZE") : QStringLiteral("SNAP"),
            0,
            QStringLiteral("%1 %2 → %3")
                .arg(id)
                .arg(qint64(settled->currentHeight))
                .arg(qint64(settled->targetHeight)));
    }
    placing_ = true;
    if (animated && w->isVisible() && !hiding_.contains(id) && !reduceMotion() && !instant()) {
        resizeInFlight_.insert(id);
        QPointer<PresentedWindow> guard(w);
        const QRectF target = settled->frame;
        animator_.run(
            resizeSeconds, QEasingCurve(QEasingCurve::OutQuad),
            [this, guard, frame, target](double t) {
                if (!guard)
                    return;
                const QRectF step(lerp(frame.topLeft(), target.topLeft(), t),
                    QSizeF(frame.width(), frame.height() + (target.height() - frame.height()) * t));
                setFrame(guard, step);
            },
            [this, id, guard] {
                services_.mainAfter(0, [this, id, guard] {
                    placing_ = false;
                    resizeInFlight_.remove(id);
                    // Applies whatever height was asked for while this resize ran.
                    if (guard && windows_.value(id) == guard)
                        settlePanel(id, false);
                });
            });
        return;
    }
    setFrame(w, settled->frame);
    placing_ = false;
}

void WindowPresenter::setFrame(PresentedWindow* w, const QRectF& frame)
{
    // A frameless panel's frame is its geometry.
    const QRect rect = frame.toRect();
    w->setGeometry(rect);
    placedAt_.insert(w->id(), w->pos());
}

// --- settings

bool WindowPresenter::debugPanel() const
{
    return services_.defaults && services_.defaults->value(debugPanelKey).toBool();
}

bool WindowPresenter::reduceMotion() const
{
    return services_.accessibility && services_.accessibility->reduceMotion();
}

bool WindowPresenter::isOurs(platform::NativeWindow window) const
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->internalWinId() && platform::NativeWindow(w->internalWinId()) == window)
            return true;
    }
    return false;
}

} // namespace larkspan
