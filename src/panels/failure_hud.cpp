#include "panels/failure_hud.h"

#include "platform/clock.h"
#include "platform/window_system.h"

#include <QGuiApplication>
#include <QScreen>

namespace larkspan {

namespace {

std::function<bool()> windowSystemCompositing()
{
    return [system = platform::makeWindowSystem()] { return system->compositing(); };
}

std::function<void()> windowSystemFlush()
{
    return [system = platform::makeWindowSystem()] { system->flush(); };
}

} // namespace

FailureHUD::FailureHUD(Services services)
    : services_(std::move(services))
    , animator_(services_.mainAfter, services_.now)
{
    if (!services_.compositing)
        services_.compositing = windowSystemCompositing();
    if (!services_.flush)
        services_.flush = windowSystemFlush();
}

FailureHUD::~FailureHUD()
{
    hideTask_.cancel();
    delete panel_.data();
}

FailureHUD::Services FailureHUD::defaultServices()
{
    Services s;
    s.mainAfter = realTimeScheduler();
    s.now = [] { return steadyClock().now(); };
    s.compositing = windowSystemCompositing();
    s.flush = windowSystemFlush();
    s.screenArea = []() -> std::optional<QRectF> {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            return QRectF(screen->availableGeometry());
        return std::nullopt;
    };
    return s;
}

FailureHUD& FailureHUD::shared()
{
    static FailureHUD* hud = new FailureHUD(defaultServices());
    return *hud;
}

void FailureHUD::show(const QString& message)
{
    show(message, BannerKind::failure);
}

void FailureHUD::showWarning(const QString& message)
{
    show(message, BannerKind::warning);
}

void FailureHUD::showInfo(const QString& message)
{
    show(message, BannerKind::info);
}

void FailureHUD::show(const QString& message, BannerKind kind)
{
    // The newest message gets its full time: the one on screen goes at once, without a fade.
    hideTask_.cancel();
    if (panel_) {
        panel_->hide();
        panel_->deleteLater();
        panel_.clear();
    }

    auto* view = new BannerView(kind, message);
    view->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
        | Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint);
    view->setAttribute(Qt::WA_ShowWithoutActivating);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setFocusPolicy(Qt::NoFocus);
    view->adjustSize();
    // Round corners over whatever lies beneath: see-through where a compositor blends them, cut
    // off where nothing would (a see-through pixel would show black).
    if (services_.compositing())
        view->setAttribute(Qt::WA_TranslucentBackground);
    else
        view->setMask(HUDBackground::shape(view->size(), banner::radius));
    if (const auto at
        = banner::origin(view->size(), services_.screenArea ? services_.screenArea() : std::nullopt))
        view->move(at->toPoint());
    view->setWindowOpacity(0);
    view->show();

    QPointer<BannerView> own(view);
    animator_.run(
        fadeSeconds, QEasingCurve(QEasingCurve::Linear),
        [own](double t) {
            if (own)
                own->setWindowOpacity(t);
        },
        // The last frame's opacity goes out now: nothing else the banner does would send it, and it
        // would rest a little see-through for its four seconds.
        [flush = services_.flush] { flush(); });
    panel_ = view;

    hideTask_ = services_.mainAfter(shownSeconds, [this, own] {
        animator_.run(
            fadeSeconds, QEasingCurve(QEasingCurve::Linear),
            [own](double t) {
                if (own)
                    own->setWindowOpacity(1 - t);
            },
            [this, own] {
                services_.mainAfter(0, [this, own] {
                    // A newer banner may be on screen by now: only this one goes.
                    if (!own)
                        return;
                    if (panel_ == own)
                        panel_.clear();
                    own->hide();
                    own->deleteLater();
                });
            });
    });
}

} // namespace larkspan
