#include "platform/linux/atspi_desktop.h"
#include "platform/user_session.h"

#include "platform/application_ids.h"
#include "platform/linux/atspi_backend.h"
#include "platform/linux/clipboard_pasteboard.h"
#include "platform/linux/key_symbols.h"
#include "platform/linux/wayland_input.h"
#include "platform/linux/x11_key_hold.h"
#include "platform/linux/x11_session.h"

#include <atomic>
#include <csignal>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <thread>

namespace larkspan::platform {

namespace {

class X11Workspace : public Workspace {
public:
    X11Workspace(std::shared_ptr<AtspiBackend> accessibility, std::shared_ptr<X11Session> x11)
        : accessibility_(std::move(accessibility))
        , x11_(std::move(x11))
    {
    }

    QList<RunningApplication> runningApplications() override
    {
        QList<ax::ProcessId> pids = accessibility_->applicationPids();
        if (x11_) {
            for (const X11Window& window : x11_->windows()) {
                if (window.pid && !pids.contains(*window.pid))
                    pids.append(*window.pid);
            }
        }
        QList<RunningApplication> running;
        for (ax::ProcessId pid : std::as_const(pids))
            running.append({ pid, idOf(pid) });
        return running;
    }

    std::optional<RunningApplication> frontmostApplication() override
    {
        if (!x11_)
            return std::nullopt;
        const auto pid = x11_->frontPid();
        if (!pid)
            return std::nullopt;
        return RunningApplication { *pid, idOf(*pid) };
    }

    bool activate(ax::ProcessId pid) override { return x11_ && x11_->activate(pid); }

    std::optional<KeyboardFocus> keyboardFocus() override
    {
        const auto window = x11_ ? x11_->keyboardWindow() : std::nullopt;
        if (!window || !window->pid)
            return std::nullopt;
        return KeyboardFocus { { *window->pid, idOf(*window->pid) }, QString::number(window->id) };
    }

    bool giveKeyboardTo(const KeyboardFocus& focus) override
    {
        bool named = false;
        const quint32 window = focus.window.toUInt(&named);
        if (x11_ && named && x11_->giveKeyboardTo(window))
            return true;
        return activate(focus.application.pid);
    }

    bool terminate(ax::ProcessId pid) override { return pid > 0 && ::kill(pid, SIGTERM) == 0; }

    std::optional<QString> urlForApplication(const QString& bundleId) override
    {
        return applicationIds::executableFor(bundleId);
    }

    bool openApplication(const QString& location) override
    {
        return QFileInfo(location).isExecutable() && QProcess::startDetached(location, {});
    }

    bool openUrl(const QUrl& url) override
    {
        if (!url.isValid())
            return false;
        // The address goes as one argument, never through a shell.
        return QProcess::startDetached(QStringLiteral("xdg-open"), { url.toString(QUrl::FullyEncoded) });
    }

    // On the real desktop the meeting and the person share one file manager.
    bool reveal(const QString& path) override { return userSession().workspace().reveal(path); }

private:
    static QString idOf(ax::ProcessId pid)
    {
        const QString executable = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        return applicationIds::forExecutable(executable).value_or(QString());
    }

    std::shared_ptr<AtspiBackend> accessibility_;
    std::shared_ptr<X11Session> x11_;
};

class X11WindowList : public WindowList {
public:
    explicit X11WindowList(std::shared_ptr<X11Session> x11)
        : x11_(std::move(x11))
    {
    }

    std::optional<QList<WindowInfo>> onScreenWindows() override
    {
        if (!x11_)
            return std::nullopt;
        QList<WindowInfo> list;
        for (const X11Window& window : x11_->windows()) {
            WindowInfo info;
            info.ownerPid = window.pid;
            info.bounds
                = { { QStringLiteral("X"), window.bounds.x() }, { QStringLiteral("Y"), window.bounds.y() },
                      { QStringLiteral("Width"), window.bounds.width() },
                      { QStringLiteral("Height"), window.bounds.height() } };
            list.append(info);
        }
        return list;
    }

private:
    std::shared_ptr<X11Session> x11_;
};

// Synthesized input goes only to the window the engines brought forward (AXRaise on it): before
// every press, that window must still be the active one and hold the focus, and for a click it
// must be the window on top at the point. Anything else refuses the event before it is made. A
// release follows only a press that was made, so no key or button is left held. While the
// person's keys are held, keys go to that window alone, addressed to it rather than made on the
// keyboard.
class XTestEventPoster : public EventPoster {
public:
    explicit XTestEventPoster(std::shared_ptr<X11Session> x11)
        : x11_(std::move(x11))
    {
    }

    bool postMouse(MouseEvent type, QPointF point) override
    {
        if (!x11_)
            return false;
        if (type == MouseEvent::leftUp) {
            if (!std::exchange(buttonDown_, false))
                return false;
            return x11_->fakeButton(false, point.toPoint());
        }
        const auto target = x11_->inputTarget();
        if (!target || !x11_->holdsFocus(*target) || !x11_->isOnTopAt(*target, point.toPoint()))
            return false;
        buttonDown_ = x11_->fakeButton(true, point.toPoint());
        return buttonDown_;
    }

    bool postKey(quint16 virtualKey, bool down, KeyFlags flags, const QString& text) override
    {
        if (!x11_)
            return false;
        // A typed character goes whole on the way down, as the keysyms of its code points.
        if (!text.isEmpty() && !flags.command) {
            if (!down)
                return true;
            if (!keyboardFree() || !targetHoldsFocus())
                return false;
            bool ok = true;
            for (char32_t codePoint : text.toUcs4())
                ok = tap(keysymForCodePoint(codePoint)) && ok;
            return ok;
        }
        const auto keysym = keySymbols::forVirtualKey(virtualKey);
        if (!keysym)
            return false;
        if (down) {
            if (!keyboardFree() || !targetHoldsFocus() || !press(*keysym, flags, true))
                return false;
            held_.insert(virtualKey);
            return true;
        }
        if (!held_.remove(virtualKey))
            return false;
        return press(*keysym, flags, false);
    }

    // Control pressed through XTest is the keyboard's own: a letter the person types while it is
    // down becomes a shortcut (Ctrl+N, Ctrl+W). The chord waits for the person's keys to be up and
    // then goes as one burst; while their keys are held, it is addressed to the window instead.
    bool postChord(quint16 virtualKey, KeyFlags flags) override
    {
        if (!x11_)
            return false;
        const auto chord = keySymbols::chordFor(virtualKey, flags);
        if (!chord || !targetHoldsFocus())
            return false;
        if (holding_)
            return x11_->sendKeysymToTarget(chord->back(), true, flags.command, flags.shift)
                && x11_->sendKeysymToTarget(chord->back(), false, flags.command, flags.shift);
        if (!x11_->waitForKeysUp(keysUpWait) || !keyboardFree() || !targetHoldsFocus())
            return false;
        return x11_->fakeChord(*chord);
    }

    bool waitForKeyboardFree(double timeoutSeconds) override
    {
        return keyboardFree(std::chrono::milliseconds(qint64(timeoutSeconds * 1000)));
    }

    bool waitForKeysQuiet(double quietSeconds, double timeoutSeconds) override
    {
        using std::chrono::milliseconds;
        // Keys the person types while theirs are held reach nothing to wait for.
        return !x11_ || holding_
            || x11_->waitForQuiet(
                milliseconds(qint64(quietSeconds * 1000)), milliseconds(qint64(timeoutSeconds * 1000)));
    }

    std::unique_ptr<PersonsKeysHold> holdPersonsKeys() override
    {
        if (!x11_ || holding_)
            return nullptr;
        auto grab = X11KeyHold::start();
        if (!grab)
            return nullptr;
        return std::make_unique<Hold>(*this, std::move(grab));
    }

private:
    // How long a chord waits for keys the person holds down; a key held longer refuses it.
    static constexpr std::chrono::milliseconds keysUpWait { 2000 };
    // How long a key waits for another program to let go of the keyboard (a menu closing).
    static constexpr std::chrono::milliseconds keyboardFreeWait { 500 };

    // The person's keys held, by the X server. They go on to the window the person was typing in as
    // the hold began, or to the one the engine gave the keyboard back to (the window a panel of
    // ours lent it from), once that has it: the focus given back is asked for, not yet carried
    // out. Never to the window the engine typed into, unless the person was typing there too:
    // where the keyboard never gets back, the keys reach no window and the hold answers them.
    class Hold : public PersonsKeysHold {
    public:
        Hold(XTestEventPoster& poster, std::unique_ptr<X11KeyHold> grab)
            : poster_(poster)
            , grab_(std::move(grab))
        {
            poster_.holding_ = true;
            const auto& x11 = poster_.x11_;
            x11->forgetKeyboardGivenBack();
            if (const auto window = x11->keyboardWindow())
                typingIn_ = window->id;
        }
        ~Hold() override { end(); }

        QString end() override
        {
            if (!grab_)
                return {};
            const auto& x11 = poster_.x11_;
            const auto typedInto = x11->lastInputTarget();
            auto mayGoTo = [&](quint32 window) {
                const bool theirs = window == typingIn_ || window == x11->keyboardGivenBack();
                return theirs && (window != typedInto || typingIn_ == typedInto);
            };
            std::optional<quint32> to;
            const auto deadline = std::chrono::steady_clock::now() + handBackWait;
            for (;;) {
                const auto focus = x11->keyboardWindow();
                if (focus && mayGoTo(focus->id) && x11->holdsFocus(focus->id)) {
                    to = focus->id;
                    break;
                }
                if (std::chrono::steady_clock::now() >= deadline)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            const QString kept = grab_->end(to);
            grab_.reset();
            poster_.holding_ = false;
            return kept;
        }

    private:
        static constexpr std::chrono::milliseconds handBackWait { 3000 };
        XTestEventPoster& poster_;
        std::unique_ptr<X11KeyHold> grab_;
        std::optional<quint32> typingIn_;
    };

    // A key made through XTest goes to the program that holds the keyboard, whatever window is in
    // front: none is made while another program holds it. While the person's keys are held, the
    // hold is the keyboard's only holder and the keys are addressed to their window.
    bool keyboardFree(std::chrono::milliseconds timeout = keyboardFreeWait)
    {
        if (!x11_ || holding_)
            return true;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (x11_->keyboardHeldElsewhere()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    bool targetHoldsFocus()
    {
        const auto target = x11_->inputTarget();
        return target && x11_->holdsFocus(*target);
    }

    bool tap(quint32 keysym)
    {
        if (holding_)
            return x11_->sendKeysymToTarget(keysym, true, false)
                && x11_->sendKeysymToTarget(keysym, false, false);
        return x11_->fakeKeysym(keysym, true) && x11_->fakeKeysym(keysym, false);
    }

    // Command is this desktop's Control. No modifier stays down after a press that did not happen.
    bool press(quint32 keysym, KeyFlags flags, bool down)
    {
        if (holding_)
            return x11_->sendKeysymToTarget(keysym, down, flags.command, flags.shift);
        if (!down) {
            const bool ok = x11_->fakeKeysym(keysym, false);
            releaseModifiers(flags);
            return ok;
        }
        if (flags.command)
            x11_->fakeKeysym(keySymbols::control, true);
        if (flags.shift)
            x11_->fakeKeysym(keySymbols::shift, true);
        if (x11_->fakeKeysym(keysym, true))
            return true;
        releaseModifiers(flags);
        return false;
    }

    void releaseModifiers(KeyFlags flags)
    {
        if (flags.shift)
            x11_->fakeKeysym(keySymbols::shift, false);
        if (flags.command)
            x11_->fakeKeysym(keySymbols::control, false);
    }

    std::shared_ptr<X11Session> x11_;
    std::atomic<bool> holding_ = false;
    bool buttonDown_ = false;
    QSet<quint16> held_;
};

class AtspiDesktop : public Desktop {
public:
    AtspiDesktop()
        : x11_(X11Session::open())
        , accessibility_(AtspiBackend::make(x11_))
        , workspace_(accessibility_, x11_)
        , windows_(x11_)
        , events_(x11_)
        , wayland_(WaylandInput::forSession(workspace_))
    {
        // A browser's Wayland windows are brought forward one by one through the compositor.
        if (wayland_)
            accessibility_->setWindowRaiser(wayland_->windowRaiser());
    }

    QString kind() const override { return QStringLiteral("atspi"); }
    QString description() const override
    {
        const QString display = qEnvironmentVariable("DISPLAY");
        return QStringLiteral("the accessibility bus (AT-SPI2) and ")
            + (x11_ ? QStringLiteral("X11 display ") + display : QStringLiteral("no X11 display"));
    }
    QString browserPageAdvice() const override
    {
        return QStringLiteral(
            "Chromium and Chrome show a page's contents to other programs only when started with "
            "--force-renderer-accessibility (with ACCESSIBILITY_ENABLED=1 when no accessibility "
            "setting is on) — quit the browser and start it that way");
    }
    std::shared_ptr<ax::Backend> accessibility() override { return accessibility_; }
    // On a Wayland session keys go through the desktop's portal and the front is the compositor's
    // word; XTest would reach XWayland's windows only, whatever is in front.
    Workspace& workspace() override { return wayland_ ? wayland_->workspace() : workspace_; }
    WindowList& windowList() override { return windows_; }
    EventPoster& events() override { return wayland_ ? wayland_->events() : events_; }
    // On a Wayland session the clipboard a browser pastes from is the compositor's.
    Pasteboard& pasteboard() override
    {
        return wayland_ && wayland_->pasteboard() ? *wayland_->pasteboard() : pasteboard_;
    }
    Clock& clock() override { return steadyClock(); }
    QString trustSentence() const override
    {
        return QStringLiteral(
            "Larkspan can't reach the accessibility bus — turn on assistive technologies in your "
            "desktop's accessibility settings (or install at-spi2-core), then log in again");
    }

private:
    std::shared_ptr<X11Session> x11_;
    std::shared_ptr<AtspiBackend> accessibility_;
    X11Workspace workspace_;
    X11WindowList windows_;
    XTestEventPoster events_;
    std::unique_ptr<WaylandInput> wayland_;
    ClipboardPasteboard pasteboard_;
};

} // namespace

std::shared_ptr<Desktop> makeAtspiDesktop()
{
    return std::make_shared<AtspiDesktop>();
}

bool atspiDesktopAnswers()
{
    return X11Session::displayAnswers() && AtspiBackend::busAnswers();
}

} // namespace larkspan::platform
