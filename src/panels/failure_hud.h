#pragma once

#include "panels/banner_view.h"
#include "ui/animator.h"

#include <QPointer>

namespace larkspan {

// The small banner at the top right of the screen that tells the host something did not go
// through, for about four seconds, without taking the keyboard or the mouse from the meeting.
// One banner at a time: a new message replaces the one on screen. Main thread only.
class FailureHUD {
public:
    struct Services {
        ViewScheduler mainAfter;
        std::function<double()> now;
        std::function<std::optional<QRectF>()> screenArea; // the primary screen's available area
        // A compositor blends see-through pixels; without one they show black, and the banner is
        // cut to its rounded shape instead. Empty: the window system is asked.
        std::function<bool()> compositing;
        // Hands the window's last change to the window system at once. Empty: the window system's.
        std::function<void()> flush;
    };
    explicit FailureHUD(Services services);
    ~FailureHUD();

    static FailureHUD& shared();
    static Services defaultServices();

    void show(const QString& message); // a failure, red
    void showWarning(const QString& message); // orange
    void showInfo(const QString& message); // purple

    // The banner on screen now, for tests.
    BannerView* banner() const { return panel_; }

    static constexpr double fadeSeconds = 0.2;
    static constexpr double shownSeconds = 4;

private:
    void show(const QString& message, BannerKind kind);

    Services services_;
    Animator animator_;
    QPointer<BannerView> panel_;
    dispatch::Cancellable hideTask_;
};

} // namespace larkspan
