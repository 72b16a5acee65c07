/*
 * Checks how the static CommandBar shows, hides and listens to the keyboard, with a plain widget
 * in place of its real content. The fixture installs a window presenter on a fake platform, an
 * event object that counts showings and dismissals, and a factory for the content. Toggling drives
 * the presenter, and the delays pass when a test advances the fake clock. A key pressed inside the
 * bar ends up in one of two places: reported as a BarKey, or received by the widget.
 */
#include "panels/command_bar.h"

#include "fake_window_platform.h"
#include "runner_fixture.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWidget>

namespace larkspan {
namespace {

// A focusable widget that notes every key press it is handed.
class KeySink : public QWidget {
public:
    KeySink() { setFocusPolicy(Qt::StrongFocus); }
    QList<int> received;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Accepting the event keeps Qt from offering it to the parent widget as well.
        received << event->key();
        event->accept();
    }
};

const char* keyName(BarKey key)
{
    switch (key) {
    case BarKey::up:
        return "up";
    case BarKey::down:
        return "down";
    case BarKey::askProducer:
        return "askProducer";
    }
    // Reached just by a value outside the enum. Without a default branch the compiler can warn
    // when a new key is added and not named here.
    return "?";
}

class CommandBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        presenter = std::make_unique<WindowPresenter>(fake.services());
        // The sink is set when the factory runs, so a test has to toggle the bar before it presses
        // keys into it. Its minimum width is the 560 that the centring test expects.
        CommandBar::installServices({ presenter.get(), &state, fake.mainAfter(), [this](ActionRunner&) {
                                         sink = new KeySink;
                                         sink->setMinimumSize(560, 92);
                                         return sink;
                                     } });
        QObject::connect(&state, &CommandBarEvents::keys, [this](BarKey key) { forwarded << keyName(key); });
        other.setObjectName("settings");
        // Placed in a window of its own, to show what the key monitor does outside the bar. The
        // layout hands ownership to that window.
        otherSink = new KeySink;
        (new QVBoxLayout(&other))->addWidget(otherSink);
    }
    // The bar's services are static and point at members of this fixture, so they are reset before
    // those members are destroyed.
    void TearDown() override { CommandBar::resetForTests(); }

    void toggle()
    {
        CommandBar::toggle(*harness.runner);
        // Long enough for the delayed keyboard activation and for the end of a hide, so visibility
        // can be checked straight after.
        fake.advance(0.3);
    }

    // A real key press through the application's delivery (event filters included); answers
    // whether the widget itself got it.
    bool press(KeySink* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // A filter that takes the key leaves this count unchanged, which is how the caller can
        // tell that the widget did not get it.
        const qsizetype before = target->received.size();
        QKeyEvent event(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(target, &event);
        return target->received.size() > before;
    }

    bool visible() const { return presenter->isVisible(CommandBar::id); }

    testing::RunnerHarness harness;
    // Declared before the presenter, which is built from its services and is therefore destroyed
    // first.
    testing::FakeWindowPlatform fake;
    std::unique_ptr<WindowPresenter> presenter;
    CommandBarEvents state;
    KeySink* sink = nullptr;
    QWidget other;
    KeySink* otherSink = nullptr;
    QStringList forwarded;
};

TEST_F(CommandBarTest, ToggleShowsACentredBarAndHidesItAgainCountingEach)
{
    toggle();
    ASSERT_TRUE(visible());
    EXPECT_EQ(state.summoned(), 1);
    EXPECT_EQ(state.dismissed(), 0);
    const QWidget* window = presenter->window(CommandBar::id);
    EXPECT_EQ(window->objectName(), "commandbar");
    EXPECT_EQ(window->width(), 560);
    // On the fake screen, 1440 wide, this comes to 440.
    EXPECT_EQ(window->x(), (1440 - 560) / 2);

    toggle();
    EXPECT_FALSE(visible());
    EXPECT_EQ(state.summoned(), 1);
    EXPECT_EQ(state.dismissed(), 1);

    // Shown again: the same panel, and the keyboard a moment later.
    CommandBar::toggle(*harness.runner);
    // Counted at once, before the clock moves.
    EXPECT_EQ(state.summoned(), 2);
    EXPECT_EQ(presenter->window(CommandBar::id), window);
    // The keyboard follows with a delay: nothing at 0.04 seconds, and exactly one activation by
    // 0.05, for the same window.
    const qsizetype activations = fake.windows->activated.size();
    fake.clock.advance(0.04);
    EXPECT_EQ(fake.windows->activated.size(), activations);
    fake.clock.advance(0.01);
    ASSERT_EQ(fake.windows->activated.size(), activations + 1);
    EXPECT_EQ(fake.windows->activated.last(), window->winId());

    // Hiding directly counts as a dismissal just as toggling does.
    CommandBar::hide();
    fake.advance(0.3);
    EXPECT_FALSE(visible());
    EXPECT_EQ(state.dismissed(), 2);
}

TEST_F(CommandBarTest, TheKeyMonitorTakesOnlyItsKeysAndOnlyInTheBar)
{
    EXPECT_FALSE(state.hasKeyMonitor());
    toggle();
    ASSERT_TRUE(state.hasKeyMonitor());

    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        const char* forwarded; // nullptr: passed on to the widget
    };
    // Ctrl must be the sole modifier for the producer key, and the arrows take none. The keypad
    // flag is ignored in both, while an added Shift or Meta is enough to let the key through to
    // the widget.
    const QList<Case> cases {
        { "Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, "askProducer" },
        { "Ctrl+keypad Enter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, "askProducer" },
        { "Ctrl+Shift+Return", Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, nullptr },
        { "Alt+Return", Qt::Key_Return, Qt::AltModifier, nullptr },
        { "Return", Qt::Key_Return, Qt::NoModifier, nullptr },
        { "Super+Return", Qt::Key_Return, Qt::ControlModifier | Qt::MetaModifier, nullptr },
        { "Down", Qt::Key_Down, Qt::KeypadModifier, "down" }, // arrows may carry the keypad flag
        { "Up", Qt::Key_Up, Qt::NoModifier, "up" },
        { "Shift+Down", Qt::Key_Down, Qt::ShiftModifier, nullptr },
        { "Alt+Up", Qt::Key_Up, Qt::AltModifier, nullptr },
        { "Ctrl+Up", Qt::Key_Up, Qt::ControlModifier, nullptr },
        { "a", Qt::Key_A, Qt::NoModifier, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forwarded.clear();
        // Either the widget got the key or it was forwarded; both at once, or neither, fails here
        // or on the next line.
        EXPECT_EQ(press(sink, c.key, c.mods), c.forwarded == nullptr);
        EXPECT_EQ(forwarded, c.forwarded ? QStringList { c.forwarded } : QStringList {});

        // Another window of the application gets every one of them untouched.
        forwarded.clear();
        EXPECT_TRUE(press(otherSink, c.key, c.mods));
        EXPECT_TRUE(forwarded.isEmpty());
    }
}

TEST_F(CommandBarTest, WhileAnInputMethodComposesEveryKeyPasses)
{
    toggle();
    // A non-empty preedit text marks a composition in progress. The arrows and Return then belong
    // to the input method, for example to choose a candidate.
    QInputMethodEvent composing("ka", {});
    QApplication::sendEvent(sink, &composing);
    EXPECT_TRUE(press(sink, Qt::Key_Return, Qt::ControlModifier));
    EXPECT_TRUE(press(sink, Qt::Key_Down));
    EXPECT_TRUE(press(sink, Qt::Key_Up));
    EXPECT_TRUE(forwarded.isEmpty());

    // This event has a commit text and an empty preedit, which ends the composition, and Down goes
    // to the bar again.
    QInputMethodEvent committed;
    committed.setCommitString("か");
    QApplication::sendEvent(sink, &committed);
    EXPECT_FALSE(press(sink, Qt::Key_Down));
    EXPECT_EQ(forwarded, QStringList { "down" });
}

TEST_F(CommandBarTest, ManyShowsInstallTheMonitorOnce)
{
    // Four rounds of showing and hiding, and one more showing after them, give five summons and
    // four dismissals.
    for (int i = 0; i < 4; ++i) {
        toggle();
        toggle();
    }
    toggle();
    EXPECT_EQ(state.summoned(), 5);
    EXPECT_EQ(state.dismissed(), 4);
    EXPECT_FALSE(press(sink, Qt::Key_Return, Qt::ControlModifier));
    EXPECT_EQ(forwarded, QStringList { "askProducer" }) << "one monitor, one key event";
}

} // namespace
} // namespace larkspan
