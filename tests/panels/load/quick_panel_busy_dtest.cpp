// The Quick Panel on a real X server and window manager while every core of the machine is kept
// busy, as a host's is during a call: the hotkey goes through the real key grab, a row's key
// through the X server to whatever window has the keyboard, and the panel's state is read back
// from the server.
#include "engine/event_log.h"
#include "engine/shortcut_keys.h"
#include "panels/hotkey_manager.h"
#include "panels/quick_panel.h"
#include "panels/quick_panel_view.h"
#include "panels/window_presenter.h"
#include "platform/hotkeys.h"
#include "platform/linux/x11_session.h"
#include "platform/window_system.h"
#include "quick_panel_fixture.h"
#include "runner/action_runner.h"
#include "window_manager_held.h"
#include "x_display.h"
#include "x_keys_down.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QWindow>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace larkspan {
namespace {

using testing::eventually;
using testing::WindowManagerHeld;

// Threads spinning on every core for as long as it lives.
class BusyMachine {
public:
    BusyMachine()
    {
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            threads_.emplace_back([this] {
                std::uint64_t x = 1;
                while (!stop_.load(std::memory_order_relaxed))
                    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
                sink_.fetch_add(x, std::memory_order_relaxed);
            });
        }
    }
    ~BusyMachine()
    {
        stop_ = true;
        for (std::thread& t : threads_)
            t.join();
    }

private:
    std::atomic<bool> stop_ { false };
    std::atomic<std::uint64_t> sink_ { 0 };
    std::vector<std::thread> threads_;
};

// Reads which keys the X server holds down, every 20 ms on a connection of its own, and counts
// the reads that find any key down while the test's typist has every key up: such a key is
// pressed by someone else, the program under test or the window manager.
class KeysDownWatch {
public:
    KeysDownWatch()
        : connection_(xcb_connect(nullptr, nullptr))
    {
        thread_ = std::thread([this] {
            while (!stop_.load()) {
                if (typistIdle_.load() && testing::anyKeyDown(connection_))
                    downWhileIdle_.fetch_add(1);
                reads_.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~KeysDownWatch()
    {
        stop_ = true;
        thread_.join();
        xcb_disconnect(connection_);
    }
    // Whether the typist has let go of every key it pressed (its presses are answered by the
    // server before it goes on, so none of its keys is down from here on).
    void setTypistIdle(bool idle) { typistIdle_ = idle; }
    int downWhileIdle() const { return downWhileIdle_.load(); }
    int reads() const { return reads_.load(); }

private:
    xcb_connection_t* connection_;
    std::atomic<bool> stop_ { false };
    std::atomic<bool> typistIdle_ { false };
    std::atomic<int> downWhileIdle_ { 0 };
    std::atomic<int> reads_ { 0 };
    std::thread thread_;
};

class QuickPanelUnderLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(x) << "the test's X server answers, with its test extension";
        w.showThroughPresenter();
        w.setItems({ QuickItem::preset(QStringLiteral("hello"), QStringLiteral("1")),
            QuickItem::preset(QStringLiteral("break"), QStringLiteral("2")) });
        const auto code = keyCodes::code(QStringLiteral("s"));
        ASSERT_TRUE(code);
        ASSERT_TRUE(hotkeys.add(*code,
            shortcutModifier::carbonModifiers({ ShortcutModifier::command, ShortcutModifier::option }),
            [this] { QuickPanel::toggle(*w.h.runner); }))
            << "Ctrl+Alt+S is free on the test's own server";
        QuickPanel::preload(*w.h.runner);

        meeting.setWindowTitle(QStringLiteral("Meeting"));
        meeting.setGeometry(60, 60, 700, 500);
        ASSERT_TRUE(testing::activated(&meeting));
        system->activate(meeting.winId());
        ASSERT_TRUE(eventually([&] { return system->activeWindow() == meeting.winId(); }));
    }

    void TearDown() override
    {
        hotkeys.unregisterAll();
        QuickPanel::invalidate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QuickPanel::setContent({});
    }

    QWidget* panel() { return WindowPresenter::shared().window(QuickPanel::id); }
    // Mapped by the server, as the program last heard.
    bool mapped() { return panel()->isVisible() && panel()->windowHandle()->isExposed(); }
    qsizetype posted() { return w.h.engines.zoom->sent().size(); }

    // Keys pressed through the server's test extension, as xdotool presses them, without a
    // process started for each.
    void press(std::initializer_list<quint32> keysyms)
    {
        for (const quint32 k : keysyms)
            x->fakeKeysym(k, true);
        for (auto k = std::rbegin(keysyms); k != std::rend(keysyms); ++k)
            x->fakeKeysym(*k, false);
    }
    void pressHotkey() { press({ controlKey, altKey, quint32('s') }); }
    // Whether the window manager has the panel on the screen, asked of the server.
    bool viewable()
    {
        for (const platform::X11Window& window : x->windows()) {
            if (window.id == panel()->winId())
                return true;
        }
        return false;
    }

    // The activity log: its size now, and the whole lines written since an earlier size other
    // than the panel's sizes (the last line may still be being written).
    static qint64 logSize() { return QFileInfo(eventLog::path()).size(); }
    static QStringList loggedSince(qint64 offset)
    {
        QFile file(eventLog::path());
        if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
            return {};
        QByteArray bytes = file.readAll();
        bytes.truncate(bytes.lastIndexOf('\n') + 1);
        QStringList lines;
        for (const QByteArray& line : bytes.split('\n')) {
            if (!line.isEmpty() && !line.contains("\tSHOW\t"))
                lines << QString::fromUtf8(line);
        }
        return lines;
    }

    static constexpr quint32 controlKey = 0xffe3; // Control_L
    static constexpr quint32 altKey = 0xffe9; // Alt_L

    testing::QuickPanelWorld w;
    std::shared_ptr<platform::X11Session> x = platform::X11Session::open();
    HotkeyManager hotkeys { platform::makeSystemHotkeyBackend() };
    std::shared_ptr<platform::WindowSystem> system = platform::makeWindowSystem();
    QWidget meeting;
};

// The host opens the panel with the hotkey and presses a row's key as soon as it shows, between
// 50 and 600 ms after the panel is mapped: every press posts, whatever the fade, the layout and
// the window manager are still doing.
TEST_F(QuickPanelUnderLoad, ARowKeyPressedAsThePanelAppearsAlwaysPosts)
{
    BusyMachine busy;
    constexpr int trials = 50;
    int postedCount = 0;
    int lateKeyboard = 0;
    QStringList missed;
    for (int trial = 0; trial < trials; ++trial) {
        // Far apart on the runner's clock, so no press is taken for a repeat of the last.
        w.advance(120);
        pressHotkey();
        ASSERT_TRUE(eventually([&] { return mapped(); })) << "trial " << trial << ": the panel never mapped";
        const int delay = 50 + (trial * 211) % 551;
        testing::settleFor(delay);
        // The key goes where the server has the keyboard; a window manager slower than the
        // host's finger gives it to the panel a moment later.
        int waitedForTheKeyboard = 0;
        while (system->activeWindow() != panel()->winId() && waitedForTheKeyboard < 5000) {
            testing::settleFor(20);
            waitedForTheKeyboard += 20;
        }
        const bool panelHadKeyboard = system->activeWindow() == panel()->winId();
        if (waitedForTheKeyboard > 0)
            ++lateKeyboard;
        const qsizetype before = posted();
        press({ quint32('1') });
        if (eventually([&] { return posted() == before + 1; }, 8000))
            ++postedCount;
        else
            missed << QStringLiteral("trial %1 at %2 ms (the window manager %3 the panel active)")
                          .arg(trial)
                          .arg(delay)
                          .arg(
                              panelHadKeyboard ? QStringLiteral("had made") : QStringLiteral("had not made"));
        // The right-edge panel stays after a row: the hotkey closes it and the meeting gets the
        // keyboard back before the next trial.
        pressHotkey();
        ASSERT_TRUE(eventually([&] { return !panel()->isVisible(); })) << "trial " << trial;
        ASSERT_TRUE(eventually([&] { return system->activeWindow() == meeting.winId(); }))
            << "trial " << trial << ": the meeting never got the keyboard back";
    }
    std::cout << "[ figures  ] " << postedCount << " of " << trials << " presses posted; the window manager "
              << "handed the panel the keyboard after the chosen delay in " << lateKeyboard << " trials\n";
    EXPECT_EQ(postedCount, trials) << missed.join(QStringLiteral("; ")).toStdString();
}

// The host opens the panel and presses a row's key 50 to 200 ms after it maps, without waiting
// for anything, and now and then with Alt from the hotkey still held: every press posts, or the
// activity log says what became of it, or it went to the meeting because the window manager had
// not yet handed the panel the keyboard. None is lost without a word.
TEST_F(QuickPanelUnderLoad, ADigitPressedSoonAfterThePanelMapsPostsOrIsLogged)
{
    // The keys the server gave the meeting rather than the panel.
    class KeysSeen : public QObject {
    public:
        int presses = 0;

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            presses += event->type() == QEvent::KeyPress;
            return false;
        }
    } meetingKeys;
    meeting.installEventFilter(&meetingKeys);

    BusyMachine busy;
    KeysDownWatch keysDown;
    constexpr int trials = 60;
    int postedCount = 0;
    int loggedCount = 0;
    int toTheMeeting = 0;
    QStringList lost;
    for (int trial = 0; trial < trials; ++trial) {
        w.advance(120);
        const bool altHeld = trial % 3 == 2;
        if (altHeld) {
            // Control and S let go, Alt still down as the panel comes.
            for (const quint32 k : { controlKey, altKey, quint32('s') })
                x->fakeKeysym(k, true);
            x->fakeKeysym('s', false);
            x->fakeKeysym(controlKey, false);
        } else {
            pressHotkey();
        }
        ASSERT_TRUE(eventually([&] { return mapped(); })) << "trial " << trial << ": the panel never mapped";
        const int delay = 50 + (trial * 37) % 151;
        testing::settleFor(delay);
        const qsizetype before = posted();
        const qint64 logBefore = logSize();
        const int meetingBefore = meetingKeys.presses;
        press({ quint32('1') });
        if (altHeld)
            x->fakeKeysym(altKey, false);
        // From here to the next hotkey every key is up, unless something else holds one down.
        keysDown.setTypistIdle(true);
        const auto landed = [&] {
            return posted() > before || !loggedSince(logBefore).isEmpty()
                || meetingKeys.presses > meetingBefore;
        };
        if (!eventually(landed, 8000)) {
            lost << QStringLiteral("trial %1 at %2 ms%3 (the window manager %4 the panel active)")
                        .arg(trial)
                        .arg(delay)
                        .arg(altHeld ? QStringLiteral(" with Alt held") : QString())
                        .arg(system->activeWindow() == panel()->winId() ? QStringLiteral("had made")
                                                                        : QStringLiteral("had not made"));
        } else if (posted() > before) {
            ++postedCount;
            // The post's own line follows it into the log: it must not pass for the next press's.
            eventually([&] { return !loggedSince(logBefore).filter(QStringLiteral("\tOK\t")).isEmpty(); });
        } else if (meetingKeys.presses > meetingBefore) {
            ++toTheMeeting;
        } else {
            ++loggedCount;
        }
        // Closed again, and the meeting has the keyboard back, before the next trial.
        keysDown.setTypistIdle(false);
        pressHotkey();
        if (!eventually([&] { return !panel()->isVisible(); }, 3000))
            pressHotkey(); // the panel had not the keyboard: that press gave it, this one closes it
        ASSERT_TRUE(eventually([&] { return !panel()->isVisible(); })) << "trial " << trial;
        ASSERT_TRUE(eventually([&] { return system->activeWindow() == meeting.winId(); }))
            << "trial " << trial << ": the meeting never got the keyboard back";
    }
    std::cout << "[ figures  ] " << postedCount << " posted, " << loggedCount << " logged, " << toTheMeeting
              << " went to the meeting, " << lost.size() << " lost of " << trials << "; " << keysDown.reads()
              << " reads of the keyboard, " << keysDown.downWhileIdle()
              << " with a key down after the typist let go\n";
    EXPECT_TRUE(lost.isEmpty()) << lost.join(QStringLiteral("; ")).toStdString();
    // The panel's key intake, its grabs and its posts leave no key down in the server.
    EXPECT_EQ(keysDown.downWhileIdle(), 0);
}

// A press that comes before the window manager has put the panel on the screen finds the screen
// without it, and brings it up rather than taking away a panel the host never saw.
TEST_F(QuickPanelUnderLoad, APressBeforeTheWindowManagerShowsThePanelBringsItUp)
{
    {
        WindowManagerHeld held;
        if (!held.held())
            GTEST_SKIP() << "the window manager's process is not known";
        pressHotkey();
        ASSERT_TRUE(eventually([&] { return panel()->isVisible(); }));
        testing::settleFor(300);
        ASSERT_FALSE(panel()->windowHandle()->isExposed()) << "nothing maps while the window manager waits";
        pressHotkey();
        testing::settleFor(300);
    }
    EXPECT_TRUE(eventually([&] { return mapped(); }));
    testing::settleFor(500);
    EXPECT_TRUE(mapped());
    EXPECT_TRUE(viewable());
    // The window manager hands it the keyboard, and the next press closes it.
    ASSERT_TRUE(eventually([&] { return system->activeWindow() == panel()->winId(); }));
    pressHotkey();
    EXPECT_TRUE(eventually([&] { return !panel()->isVisible(); }));
}

// Each press of the hotkey turns over what the screen shows, however soon after the last one it
// comes: a hidden panel shows, a shown one hides.
TEST_F(QuickPanelUnderLoad, EachHotkeyPressTogglesThePanelAsTheScreenShowsIt)
{
    BusyMachine busy;
    constexpr int presses = 100;
    bool shown = false;
    QStringList wrong;
    for (int n = 0; n < presses; ++n) {
        pressHotkey();
        shown = !shown;
        // The program and the window manager both come to show it so.
        if (!eventually([&] { return mapped() == shown && viewable() == shown; }, 8000)) {
            wrong << QStringLiteral("press %1 left it %2").arg(n).arg(shown ? "hidden" : "shown");
            // Carry on from what the screen shows.
            testing::settleFor(500);
            shown = viewable();
        }
        // The next press comes soon after, as a host's quick second press does: before the
        // window manager may have handed the panel the keyboard or finished with the last change.
        testing::settleFor((n * 37) % 160);
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " of " << presses << ": "
                                 << wrong.join(QStringLiteral("; ")).toStdString();
    if (shown) {
        pressHotkey();
        eventually([&] { return !panel()->isVisible(); });
    }
}

} // namespace
} // namespace larkspan
