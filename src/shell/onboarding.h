#pragma once

#include "shell/onboarding_model.h"

#include <optional>
#include <QPointer>
#include <QWidget>

class QStackedWidget;

namespace larkspan {

class MotionGhost;
class SettingsNav;
class StepDots;
class WindowPresenter;

// The first-run window: five steps from the welcome to the Stream Deck plug-in, one page each.
class Onboarding {
public:
    static const QString windowID; // "onboarding"
    static const QString title; // "Welcome to Larkspan"
    static constexpr QSize size { 540, 460 };

    // Points the panels' "fix the permission" at this window. Start-up calls it once.
    static void install();

    // Opens the window unless the walk-through was finished once.
    static void showIfNeeded(ActionRunner& runner);
    // Opens the window, or brings the open one forward with its step kept.
    static void show(ActionRunner& runner);
    // The same with a given registry and navigation; `services` fill what the model reaches
    // outside (tests); the done callback, the close and the reveal are always the window's own.
    static void show(
        ActionRunner& runner, WindowPresenter& presenter, SettingsNav& nav, OnboardingServices services = {});

    // The end of the walk-through: marks it finished, closes the window, then opens the
    // Messages tab (openMessages) or the Quick Panel with its welcome hint.
    static void done(ActionRunner& runner, bool openMessages, WindowPresenter& presenter, SettingsNav& nav);
};

// The window's content: the page of the current step over the row of step dots.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    OnboardingView(ActionRunner& runner, OnboardingServices services, QWidget* parent = nullptr);

    OnboardingModel& model() { return model_; }
    // The page now on screen (tests and screenshots look into it).
    QWidget* currentPage() const;
    StepDots* stepDots() const { return dots_; }
    // Ends every animation at once, on its last frame (screenshots).
    void settleAnimations();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    // What moves when the page is rebuilt: a new step slides in, a symbol that turned green
    // grows in, the stale-entry hint fades in or out.
    void startMotion(const std::optional<OnboardingPage>& before, QWidget* outgoing);
    // Draws the current page and the ghosts at the animations' present progress.
    void applyMotion();

    Motion motion_;
    OnboardingModel model_;
    QStackedWidget* stack_;
    StepDots* dots_;
    bool slideNext_ = false; // the next page came by a step forward: it slides in
    std::optional<OnboardingPage> shown_;
    bool swapping_ = false; // the new page is not yet the current one

    // Each animation's progress (1: at rest), its frames and the picture of what left.
    double pageProgress_ = 1;
    MotionHandle pageMotion_;
    QPointer<MotionGhost> pageGhost_;
    double iconProgress_ = 1;
    MotionHandle iconMotion_;
    double hintProgress_ = 1;
    MotionHandle hintMotion_;
    QPointer<MotionGhost> hintGhost_;
};

} // namespace larkspan
