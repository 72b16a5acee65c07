#pragma once

// The real Quick Panel on the test's X server and window manager, over the fakes of
// QuickPanelWorld, worked as a host works it: keys and clicks typed through the X server. Each
// input waits until Qt has taken it in (its releases counted where they reach a window) and the
// panel has drawn what it led to, so a test checks the panel as it stands after every step.

#include "panels/quick_panel.h"
#include "panels/quick_panel_view.h"
#include "panels/window_presenter.h"
#include "platform/window_system.h"
#include "quick_panel_fixture.h"
#include "runner/action_runner.h"
#include "x_display.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QScreen>

namespace larkspan::testing {

// What a host would call a control: its object name for a row, else what a screen reader reads.
inline QString controlName(const QWidget* w)
{
    if (!w)
        return QStringLiteral("(nothing)");
    if (!w->objectName().isEmpty())
        return w->objectName();
    if (!w->accessibleName().isEmpty())
        return w->accessibleName();
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        return b->text();
    return QString::fromLatin1(w->metaObject()->className());
}

// Counts the key and button releases that reach any of the application's windows: one per key
// a test types, one per click, wherever the window manager sent it.
class InputReleases : public QObject {
public:
    InputReleases() { qApp->installEventFilter(this); }
    ~InputReleases() override { qApp->removeEventFilter(this); }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        if ((t == QEvent::KeyRelease || t == QEvent::MouseButtonRelease) && watched->isWindowType())
            ++count_;
        return false;
    }

private:
    int count_ = 0;
};

// A window standing in for the meeting, which has the keyboard before the panel shows.
class MeetingWindow : public QWidget {
public:
    MeetingWindow()
    {
        setWindowTitle(QStringLiteral("Meeting"));
        setGeometry(60, 60, 700, 500);
        field = new QLineEdit(this);
        field->setGeometry(10, 10, 300, 30);
    }
    QLineEdit* field;
};

// The right-edge panel, built on `world` with real timers and the real window registry.
class QuickPanelOnX {
public:
    explicit QuickPanelOnX(QuickPanelWorld& world)
        : w(world)
    {
        w.showThroughPresenter();
    }
    ~QuickPanelOnX()
    {
        QuickPanel::invalidate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QuickPanel::setContent({});
    }

    QWidget* panel() const { return WindowPresenter::shared().window(QuickPanel::id); }
    QuickPanelView* view() const { return panel() ? panel()->findChild<QuickPanelView*>() : nullptr; }
    bool shown() const { return panel() && panel()->isVisible(); }
    bool hasKeyboard() const { return shown() && panel()->isActiveWindow(); }

    // The hotkey: opens the panel with the keyboard, or takes it away, and waits until it stands.
    bool hotkey()
    {
        QuickPanel::preload(*w.h.runner);
        const bool wasShown = shown() && WindowPresenter::shared().isOnScreen(QuickPanel::id)
            && WindowPresenter::shared().holdsKeyboard(QuickPanel::id);
        QuickPanel::toggle(*w.h.runner);
        const bool ok = eventually([&] {
            if (wasShown)
                return !shown();
            return hasKeyboard() && system->activeWindow() == panel()->winId()
                && !WindowPresenter::shared().isShowing(QuickPanel::id) && !view()->refreshPending();
        });
        settle();
        return ok;
    }

    // Lets what the last step set going finish: queued work, the engine queue, the panel's redraw.
    void settle()
    {
        w.pump();
        w.h.settle();
        w.pump();
        waitFor(
            [&] {
                const WindowPresenter& p = WindowPresenter::shared();
                return (!view() || !view()->refreshPending()) && !p.isHiding(QuickPanel::id)
                    && !p.isShowing(QuickPanel::id);
            },
            3000);
        waitFor([] { return false; }, 15);
        QCoreApplication::sendPostedEvents();
    }

    // Types through the X server: `releases` keys are let go before the step counts as done.
    void xkeys(const QStringList& args, int releases)
    {
        const int before = input.count();
        xdotool(args);
        waitFor([&] { return input.count() >= before + releases; }, 3000);
        settle();
    }
    void key(const QString& name) { xkeys({ QStringLiteral("key"), name }, int(name.count(u'+')) + 1); }
    void type(const QString& text)
    {
        int releases = 0;
        for (const QChar c : text)
            releases += c.isUpper() ? 2 : 1; // a capital is typed with Shift
        xkeys({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("8"), text }, releases);
    }
    void click(const QPoint& global)
    {
        xkeys({ QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                  QStringLiteral("click"), QStringLiteral("1") },
            1);
        // The pointer goes away again, so nothing stays shown because it is over the panel.
        xdotool({ QStringLiteral("mousemove"), QStringLiteral("20"), QStringLiteral("780") });
    }
    void click(const QWidget* widget)
    {
        click(widget->mapToGlobal(QPoint(std::min(10, widget->width() / 2), widget->height() / 2)));
    }

    // The meeting window has the keyboard, as before any hotkey.
    bool meetingInFront(MeetingWindow& meeting)
    {
        xdotool({ QStringLiteral("mousemove"), QStringLiteral("20"), QStringLiteral("780") });
        if (!activated(&meeting))
            return false;
        system->activate(meeting.winId());
        return eventually([&] { return system->activeWindow() == meeting.winId(); });
    }

    QuickPanelWorld& w;
    std::shared_ptr<platform::WindowSystem> system = platform::makeWindowSystem();
    InputReleases input;
};

} // namespace larkspan::testing
