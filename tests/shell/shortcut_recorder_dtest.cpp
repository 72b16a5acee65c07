#include "meeting/question_radar.h"
#include "panels/shortcut_recorder.h"
#include "shell/quick_panel_tab.h"
#include "system_hotkeys.h"
#include "x_display.h"

#include <gtest/gtest.h>
#include <QApplication>

namespace larkspan {
namespace {

using M = ShortcutModifier;
using testing::settleFor;
using testing::waitFor;
using testing::xdotool;

// The Quick Panel tab in a window of its own on a real X server, with our global hotkeys grabbed
// through the X11 backend, as the application has them.
struct RecorderOnX11 : ::testing::Test, testing::SystemHotkeys {
    RecorderOnX11()
    {
        h.runner->rebuildHotkeys();

        QuickPanelTab::Services services;
        services.model.restylePanel = [](ActionRunner&) {};
        services.model.radar = &radar;
        services.model.releaseHotkeys = [this] { manager->unregisterAll(); };
        services.streamDeck.status = [] { return StreamDeckInstaller::Status::installed; };
        services.streamDeck.install = [] { return std::pair<bool, QString> { true, {} }; };
        services.streamDeck.openHostPage = [] {};
        tab = std::make_unique<QuickPanelTab>(*h.runner, services);
        tab->resize(640, 520);
        EXPECT_TRUE(testing::activated(tab.get()));
    }

    // A real pointer click on the widget's middle.
    void clickOn(QWidget* widget)
    {
        const QPoint at = widget->mapToGlobal(widget->rect().center());
        xdotool({ "mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1" });
    }
    void keys(const QString& combination) { xdotool({ "key", combination }); }

    ManualClock clock;
    QuestionRadar radar { clock };
    std::unique_ptr<QuickPanelTab> tab;
};

TEST_F(RecorderOnX11, ARecordedCombinationIsStoredAndRegistered)
{
    ASSERT_TRUE(onX11);
    ShortcutRecorder* recorder = tab->panelHotkeyRecorder();
    clickOn(recorder);
    ASSERT_TRUE(waitFor([&] { return recorder->isRecording(); }));
    keys("ctrl+alt+j");
    ASSERT_TRUE(waitFor([&] { return !recorder->isRecording(); }));
    EXPECT_EQ(h.settings().panelHotkeyKey, "j");
    EXPECT_EQ(h.settings().panelHotkeyMods, (QList<M> { M::command, M::option }));
    EXPECT_EQ(recorder->display(), "Ctrl+Alt+J");

    // Registered: the new combination summons the panel from anywhere.
    keys("ctrl+alt+j");
    ASSERT_TRUE(waitFor([&] { return !hooks->calls.isEmpty(); }));
    settleFor(150);
    EXPECT_EQ(hooks->calls, QStringList { "panel" });
}

TEST_F(RecorderOnX11, ACombinationStillHeldOnceRecordedRunsNothing)
{
    ASSERT_TRUE(onX11);
    ShortcutRecorder* recorder = tab->panelHotkeyRecorder();
    clickOn(recorder);
    ASSERT_TRUE(waitFor([&] { return recorder->isRecording(); }));
    testing::KeyPressCounter counter(44); // the J key

    // Recorded and grabbed at the first press, while the keyboard goes on repeating it.
    xdotool({ "keydown", "ctrl", "keydown", "alt", "keydown", "j" });
    const bool repeated = waitFor([&] { return !recorder->isRecording() && counter.presses >= 4; }, 10000);
    xdotool({ "keyup", "j", "keyup", "alt", "keyup", "ctrl" });
    ASSERT_TRUE(repeated) << counter.presses;
    settleFor(150);
    EXPECT_EQ(h.settings().panelHotkeyKey, "j");
    EXPECT_TRUE(hooks->calls.isEmpty()) << hooks->calls.join(',').toStdString();

    keys("ctrl+alt+j");
    ASSERT_TRUE(waitFor([&] { return !hooks->calls.isEmpty(); }));
    settleFor(150);
    EXPECT_EQ(hooks->calls, QStringList { "panel" });
}

TEST_F(RecorderOnX11, OurOwnCombinationsReachTheRecorderNotTheirActions)
{
    ASSERT_TRUE(onX11);
    ShortcutRecorder* recorder = tab->panelHotkeyRecorder();

    // The bar's combination: refused, nothing opened, still recording.
    clickOn(recorder);
    ASSERT_TRUE(waitFor([&] { return recorder->isRecording(); }));
    keys("ctrl+alt+k");
    ASSERT_TRUE(waitFor([&] { return recorder->isRejected(); }));
    EXPECT_TRUE(recorder->isRecording());

    // The panel's own combination again: accepted, and no panel toggles.
    keys("ctrl+alt+s");
    ASSERT_TRUE(waitFor([&] { return !recorder->isRecording(); }));
    settleFor(200);
    EXPECT_TRUE(hooks->calls.isEmpty()) << hooks->calls.join(',').toStdString();
    EXPECT_EQ(h.settings().panelHotkeyKey, "s");
    EXPECT_EQ(h.settings().barHotkeyKey, "k");

    // The grabs are back once the recording is over.
    keys("ctrl+alt+k");
    ASSERT_TRUE(waitFor([&] { return !hooks->calls.isEmpty(); }));
    EXPECT_EQ(hooks->calls, QStringList { "bar" });
}

TEST_F(RecorderOnX11, EscapeGivesTheGrabsBack)
{
    ASSERT_TRUE(onX11);
    clickOn(tab->barHotkeyRecorder());
    ASSERT_TRUE(waitFor([&] { return tab->barHotkeyRecorder()->isRecording(); }));
    EXPECT_TRUE(manager->refs().isEmpty());
    keys("Escape");
    ASSERT_TRUE(waitFor([&] { return !tab->barHotkeyRecorder()->isRecording(); }));
    EXPECT_FALSE(manager->refs().isEmpty());
    keys("ctrl+alt+s");
    ASSERT_TRUE(waitFor([&] { return !hooks->calls.isEmpty(); }));
    EXPECT_EQ(hooks->calls, QStringList { "panel" });
}

} // namespace
} // namespace larkspan
