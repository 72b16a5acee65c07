/*
 * Checks how a key press becomes a recorded shortcut, first through plain functions and then in a
 * live widget. classifyPress turns a key code and modifier flags into a decision, recorderDisplay
 * turns stored state into text, and RecorderWindow drives a ShortcutRecorder with key and mouse
 * events. The fixture's fields gather what the recorder, the button and the window shortcut
 * signal, so a test can tell where a press ended up. The last test draws four recorder states in
 * light and dark.
 */
#include "manual_scheduler.h"
#include "panels/shortcut_recorder.h"
#include "screenshot.h"
#include "widget_events.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

namespace larkspan {
namespace {

using M = ShortcutModifier;
using O = PressOutcome;

struct PressCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers flags;
    bool global;
    PressDecision expected;
};

TEST(ShortcutPress, ClassifiesEveryKindOfPress)
{
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    // Ctrl is stored as command, Alt as option and Super as control, so Ctrl+Alt+S becomes "s"
    // with { command, option }. The rules go by the key code that arrives: Shift+1 comes in as
    // Key_Exclam, neither letter nor digit, and is refused, while Super+Shift+2 passes with Key_2.
    // A held Ctrl does not stop Delete from clearing, even with global false, where Ctrl+7 is
    // refused.
    const PressCase cases[] = {
        { "Ctrl+Alt+S", Qt::Key_S, ctrlAlt, true, { O::accept, { "s", { M::command, M::option } } } },
        { "Shift+A counts Shift", Qt::Key_A, Qt::ShiftModifier, true, { O::accept, { "a", { M::shift } } } },
        { "Super+Shift+2", Qt::Key_2, Qt::MetaModifier | Qt::ShiftModifier, true,
            { O::accept, { "2", { M::control, M::shift } } } },
        { "Shift+1 arrives as !", Qt::Key_Exclam, Qt::ShiftModifier, true, { O::refuse, {} } },
        { "S alone", Qt::Key_S, Qt::NoModifier, true, { O::refuse, {} } },
        { "Ctrl+F5", Qt::Key_F5, Qt::ControlModifier, true, { O::refuse, {} } },
        { "Ctrl+-", Qt::Key_Minus, Qt::ControlModifier, true, { O::refuse, {} } },
        { "panel 7", Qt::Key_7, Qt::NoModifier, false, { O::accept, { "7", {} } } },
        { "panel Shift+7", Qt::Key_Ampersand, Qt::ShiftModifier, false, { O::refuse, {} } },
        { "panel Shift on a digit", Qt::Key_7, Qt::ShiftModifier, false, { O::refuse, {} } },
        { "panel Ctrl+7", Qt::Key_7, Qt::ControlModifier, false, { O::refuse, {} } },
        // Caps Lock changes no key code and is no modifier: the letter is stored lower case.
        { "panel Caps Lock A", Qt::Key_A, Qt::NoModifier, false, { O::accept, { "a", {} } } },
        { "keypad 7 is a bare 7", Qt::Key_7, Qt::KeypadModifier, false, { O::accept, { "7", {} } } },
        { "Backspace", Qt::Key_Backspace, Qt::NoModifier, true, { O::clear, {} } },
        { "Delete", Qt::Key_Delete, Qt::ControlModifier, false, { O::clear, {} } },
        { "Escape", Qt::Key_Escape, Qt::NoModifier, true, { O::cancel, {} } },
        { "Ctrl on its own", Qt::Key_Control, Qt::ControlModifier, true, { O::ignore, {} } },
        { "a letter of another script", 0x0439, Qt::ControlModifier, true, { O::refuse, {} } },
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(classifyPress(c.key, c.flags, c.global, {}), c.expected);
    }
}

TEST(ShortcutPress, AnUnavailableCandidateIsRefusedAfterTheCheckSawIt)
{
    QList<RecordedShortcut> asked;
    // Answering false means the shortcut is not available; the list keeps what the check was
    // asked.
    const auto taken = [&](const QString& key, const QList<ShortcutModifier>& mods) {
        asked << RecordedShortcut { key, mods };
        return false;
    };
    EXPECT_EQ(
        classifyPress(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, true, taken).outcome, O::refuse);
    // The check is given the stored form, a lower-case key with mapped modifiers, not Qt's key
    // code and flags.
    EXPECT_EQ(asked, (QList<RecordedShortcut> { { "k", { M::command, M::option } } }));
    // A press that fails the key rules never reaches the owner's check.
    classifyPress(Qt::Key_K, Qt::NoModifier, true, taken);
    EXPECT_EQ(asked.size(), 1);
}

TEST(ShortcutPress, DisplayFollowsRecordingKeyAndPlaceholder)
{
    // The list has option before command, yet Ctrl comes first in the text: the display does not
    // follow the list's order.
    EXPECT_EQ(recorderDisplay(false, "s", { M::option, M::command }, "—"), "Ctrl+Alt+S");
    EXPECT_EQ(recorderDisplay(false, "7", {}, "—"), "7");
    EXPECT_EQ(recorderDisplay(false, "", {}, "none"), "none");
    EXPECT_EQ(recorderDisplay(true, "s", { M::command }, "—"), "Press…");
}

// A window with a text field that has the keyboard, a window shortcut on Ctrl+Alt+S, a button
// and a recorder.
struct RecorderWindow : ::testing::Test {
    RecorderWindow()
    {
        auto* layout = new QHBoxLayout(&window);
        field = new QLineEdit(&window);
        button = new QPushButton("Other", &window);
        ShortcutRecorder::Options options;
        options.scheduler = testing::manualScheduler(clock);
        recorder = new ShortcutRecorder(options, &window);
        recorder->setFixedWidth(90);
        layout->addWidget(field);
        layout->addWidget(button);
        layout->addWidget(recorder);
        shortcut = new QShortcut(QKeySequence("Ctrl+Alt+S"), &window);
        QObject::connect(shortcut, &QShortcut::activated, [this] { ++shortcutFired; });
        QObject::connect(button, &QPushButton::clicked, [this] { ++buttonClicked; });
        QObject::connect(
            recorder, &ShortcutRecorder::written, [this](const RecordedShortcut& s) { written << s; });
        QObject::connect(recorder, &ShortcutRecorder::stoppedWithoutWrite, [this] { ++stoppedWithoutWrite; });
        recorder->setShortcut("k", { M::option, M::command });
        window.show();
        window.activateWindow();
        // gtest's ASSERT macros cannot be used in a constructor, so a window that never becomes
        // active is noted as a failure and the setup goes on. The field asks for focus after this
        // wait, since a widget holds keyboard focus only in the active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
    }

    // The recorder's scheduler is built on this clock. Declared before the window, it is destroyed
    // after the window and the recorder that the window owns.
    ManualClock clock;
    QWidget window;
    QLineEdit* field = nullptr;
    QPushButton* button = nullptr;
    ShortcutRecorder* recorder = nullptr;
    QShortcut* shortcut = nullptr;
    int shortcutFired = 0;
    int buttonClicked = 0;
    int stoppedWithoutWrite = 0;
    QList<RecordedShortcut> written;
};

TEST_F(RecorderWindow, WhileRecordingKeysReachNoOtherWidgetAndNoWindowShortcut)
{
    // Without a recording the same presses do reach them: the test can tell.
    QTest::keyClick(field, Qt::Key_X);
    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(field->text(), "x");
    EXPECT_EQ(shortcutFired, 1);

    // Later keys are still sent to the field, not to the recorder, so the recorder has to take
    // them before the field or the shortcut does.
    testing::click(recorder, { 10, 5 });
    ASSERT_TRUE(recorder->isRecording());
    EXPECT_EQ(recorder->display(), "Press…");

    QTest::keyClick(field, Qt::Key_Y); // refused: no modifier
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_TRUE(recorder->isRejected());
    // The refusal mark is still up 0.79 s after the press and gone at 0.81 s, so it ends between
    // the two; only advance moves this time on.
    clock.advance(0.79);
    EXPECT_TRUE(recorder->isRejected());
    clock.advance(0.02);
    EXPECT_FALSE(recorder->isRejected());

    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(field->text(), "x");
    EXPECT_EQ(shortcutFired, 1);
    EXPECT_EQ(written, (QList<RecordedShortcut> { { "s", { M::command, M::option } } }));
    EXPECT_EQ(stoppedWithoutWrite, 0);
    EXPECT_EQ(recorder->display(), "Ctrl+Alt+S");

    // Stopped: keys go where they went before.
    QTest::keyClick(field, Qt::Key_Z);
    EXPECT_EQ(field->text(), "xz");
}

TEST_F(RecorderWindow, BackspaceAndDeleteClearEscapeCancels)
{
    for (int key : { int(Qt::Key_Backspace), int(Qt::Key_Delete) }) {
        recorder->setShortcut("k", { M::option, M::command });
        recorder->start();
        QTest::keyClick(field, Qt::Key(key));
        EXPECT_FALSE(recorder->isRecording());
        // takeLast needs a non-empty list, so the test ends here if nothing was written. Taking
        // the entry out also leaves the list empty for the Escape part.
        ASSERT_FALSE(written.isEmpty());
        EXPECT_EQ(written.takeLast(), RecordedShortcut {});
        EXPECT_EQ(recorder->display(), "—");
        EXPECT_EQ(recorder->accessibleValue(), "None");
    }

    recorder->setShortcut("k", { M::option, M::command });
    recorder->start();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(written.isEmpty());
    // A clear counts as a write of an empty shortcut, so the two passes above added nothing here;
    // the 1 is Escape's.
    EXPECT_EQ(stoppedWithoutWrite, 1);
    EXPECT_EQ(recorder->display(), "Ctrl+Alt+K");
}

TEST_F(RecorderWindow, AClickElsewhereStopsTheRecordingAndStillLands)
{
    recorder->start();
    testing::click(recorder, { 10, 5 }); // on the box itself: still recording
    EXPECT_TRUE(recorder->isRecording());

    // The press outside the box ends the recording without being consumed, so the button still
    // gets its click.
    testing::click(button, { 5, 5 });
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(buttonClicked, 1);
    EXPECT_EQ(stoppedWithoutWrite, 1);
    EXPECT_EQ(recorder->shortcut(), (RecordedShortcut { "k", { M::option, M::command } }));
}

TEST_F(RecorderWindow, DeactivationHidingAndDisablingStopTheRecording)
{
    recorder->start();
    // Emitting the signal by hand reaches its listeners without the application really changing
    // state.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(recorder->isRecording());

    recorder->start();
    recorder->hide();
    EXPECT_FALSE(recorder->isRecording());
    recorder->show();

    recorder->start();
    recorder->setEnabled(false);
    EXPECT_FALSE(recorder->isRecording());
    recorder->start(); // a disabled box does not record
    EXPECT_FALSE(recorder->isRecording());
    // Deactivating, hiding and disabling count one each; the start on the disabled box adds none.
    EXPECT_EQ(stoppedWithoutWrite, 3);
    EXPECT_TRUE(written.isEmpty());
}

TEST_F(RecorderWindow, AssistiveTechnologyReadsKindValueAndRecording)
{
    // Recording is exposed as the selected state. The same interface is read before and after
    // start, so it must report the live state. Qt owns it; the test must not delete it.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(recorder);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), "Global shortcut");
    EXPECT_EQ(a->text(QAccessible::Value), "Ctrl+Alt+K");
    EXPECT_FALSE(a->state().selected);
    recorder->start();
    EXPECT_TRUE(a->state().selected);
    EXPECT_EQ(recorder->toolTip(),
        "Press a combination with Ctrl, Alt, Super or Shift — Esc cancels, Delete clears");
    recorder->stop();
    EXPECT_EQ(recorder->toolTip(), "Click, then press a combination that works anywhere");
}

TEST(ShortcutRecorderLooks, IdleRecordingAndRefusedLightAndDark)
{
    for (bool dark : { false, true }) {
        // Appearance and clock come before the strip so that they outlive it and its recorders.
        testing::Appearance appearance(dark);
        ManualClock clock;
        QWidget strip;
        auto* layout = new QHBoxLayout(&strip);
        // Two boxes of 116 and two of 84 make 400, which leaves 60 of the strip's 460 for margins
        // and spacing.
        const auto make = [&](bool global, const QString& key, const QList<ShortcutModifier>& mods) {
            ShortcutRecorder::Options options;
            options.requireModifiers = global;
            options.scheduler = testing::manualScheduler(clock);
            auto* r = new ShortcutRecorder(options, &strip);
            r->setFixedWidth(global ? 116 : 84);
            r->setShortcut(key, mods);
            layout->addWidget(r);
            return r;
        };
        make(true, "s", { M::option, M::command });
        make(false, "", {})->start();
        // The clock is never advanced in this test, so the refusal mark cannot run out before the
        // picture is taken.
        make(true, "k", { M::command })->flashRejected();
        make(false, "7", {})->setEnabled(false);
        strip.resize(460, 40);
        EXPECT_FALSE(testing::saveScreenshot(&strip, "shortcut-recorder-" + testing::Appearance::name(dark))
                         .isEmpty());
        // The second box is still recording; stopping it here keeps that recording out of the next
        // pass.
        for (auto* r : strip.findChildren<ShortcutRecorder*>())
            r->stop();
    }
}

} // namespace
} // namespace larkspan
