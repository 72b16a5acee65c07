/*
 * Presses real keys through xdotool and follows them through the grabbed hotkey, the command bar
 * and the runner to the text the simulated meeting posts. Set-up joins these pieces in order:
 * desktop and engines first, then the window presenter and the bar's services, and finally the
 * runner that registers the hotkeys. Since the X server, window manager and engine answer in their
 * own time, the test polls for each state before it sends the next key.
 */
#include "panels/command_bar.h"
#include "panels/command_bar_view.h"
#include "panels/hotkey_manager.h"
#include "panels/window_presenter.h"

#include "meeting/meeting_engines.h"
#include "platform/desktop.h"
#include "runner_fixture.h"
#include "shell/view_hooks.h"
#include "temp_home.h"
#include "x_display.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QThread>

namespace larkspan {
namespace {

using testing::xdotool;

// Lets the X server, the window manager and the engine answer in their own time.
using testing::eventually;

const Asset workbook { "workbook", "Course workbook", "https://example.com/workbook", "", "" };
const Asset refunds { "refunds", "Refund policy", "Refunds are open for 30 days after the workshop.", "",
    "" };

// The application's pieces on a real X server: the runner driving the simulated demo meeting,
// the global hotkeys grabbed on X, the window registry and the command bar.
class CommandBarOnX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // The demo scenario writes what the meeting posts beside where the program runs.
        saved = QDir::currentPath();
        // Comes before the scenario is loaded, and transcript() looks in the same directory.
        QDir::setCurrent(testing::currentHome().path());
        const auto choice = platform::chooseDesktop(
            QStringLiteral("sim:" LARKSPAN_SOURCE_DIR "/resources/scenarios/demo-zoom.json"));
        ASSERT_TRUE(choice.desktop) << choice.error.toStdString();
        platform::installDesktop(choice.desktop);
        meetingEngines::install();

        presenter = std::make_unique<WindowPresenter>(WindowPresenter::defaultServices());
        CommandBar::installServices({ presenter.get(), &state, {}, {} });
        hotkeys = std::make_unique<HotkeyManager>(platform::makeSystemHotkeyBackend());
        harness.changeSettings([](AppSettings& s) { s.producerAssets = { workbook, refunds }; });
        harness.interface = std::make_shared<ViewHooks>(hotkeys.get(), presenter.get());
        harness.makeRunner();
        harness.runner->rebuildHotkeys();
        // With a conflict the key press would never arrive, and the test would fail later on an
        // unclear timeout.
        ASSERT_TRUE(harness.runner->hotkeyConflicts().isEmpty());
    }
    void TearDown() override
    {
        // The bar's services point at members of this fixture, so they are dropped before those
        // members are destroyed.
        CommandBar::resetForTests();
        platform::installDesktop(platform::makeUnavailableDesktop());
        QDir::setCurrent(saved);
    }

    bool barShown() const { return presenter->isVisible(CommandBar::id); }
    // Null until the bar's window exists, which is why callers wait for it before touching the
    // field.
    CommandBarView* view() const
    {
        QWidget* w = presenter->window(CommandBar::id);
        return w ? w->findChild<CommandBarView*>() : nullptr;
    }
    // Gives an empty string while the file does not exist yet, so it can be polled.
    QString transcript() const
    {
        QFile f(QDir::current().filePath(QStringLiteral("sim-transcript.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QString saved;
    testing::RunnerHarness harness;
    std::unique_ptr<WindowPresenter> presenter;
    CommandBarEvents state;
    std::unique_ptr<HotkeyManager> hotkeys;
};

TEST_F(CommandBarOnX11, TheHotkeyOpensTheBarTypingATitleAndReturnPostsItEscCloses)
{
    xdotool({ "key", "ctrl+alt+k" });
    ASSERT_TRUE(eventually([&] { return barShown() && view(); }));
    QLineEdit* field = view()->field();
    // xdotool types into whichever window has the keyboard, so typing any sooner could lose the
    // first letters.
    ASSERT_TRUE(eventually([&] {
        return QApplication::focusWidget() == field && field->window()->isActiveWindow();
    })) << "the field has the keyboard";

    xdotool({ "type", "--delay", "30", "Refund policy" });
    ASSERT_TRUE(eventually([&] { return field->text() == "Refund policy"; })) << field->text().toStdString();
    // Return acts on the selected row, so the list must have settled on its first match.
    ASSERT_TRUE(eventually([&] { return view()->model().selection() == 0; }));
    xdotool({ "key", "Return" });
    EXPECT_TRUE(eventually([&] { return !barShown(); })) << "posting hides the bar";
    // Posting carries on after the bar has gone, hence the longer wait.
    EXPECT_TRUE(eventually([&] { return transcript().contains(refunds.body); }, 10000))
        << transcript().toStdString();

    xdotool({ "key", "ctrl+alt+k" });
    ASSERT_TRUE(eventually([&] { return barShown(); }));
    ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == view()->field(); }));
    EXPECT_TRUE(view()->field()->text().isEmpty()) << "every opening starts empty";
    xdotool({ "key", "Escape" });
    EXPECT_TRUE(eventually([&] { return !barShown(); }));
    // Two openings and two closings: one by posting, one by Escape.
    EXPECT_EQ(state.summoned(), 2);
    EXPECT_EQ(state.dismissed(), 2);
}

} // namespace
} // namespace larkspan
