// The first-run window by keyboard alone on a real X server: on every page and state, each button
// reached with Tab answers Space, and Return too wherever no primary button claims Return (where
// one does, Return presses that one). Keys are typed through the X server, as a host types them.
#include "manual_scheduler.h"
#include "runner_fixture.h"
#include "shell/onboarding.h"
#include "x_display.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>

namespace larkspan {
namespace {

using Command = OnboardingCommand;
using testing::eventually;

// One state of the window, as a host meets it.
struct Scene {
    const char* name;
    bool trusted = false;
    int advances = 0; // presses of a primary button from where the window opens
    bool backUngranted = false; // back from the desktop's settings, access still off
    bool meetingFound = false;
    StreamDeckInstaller::Status streamDeck = StreamDeckInstaller::Status::streamDeckMissing;
};

// What the window has done, as far as a press shows.
struct Done {
    int step = 0;
    bool openedSettings = false;
    bool ranTest = false;
    int closes = 0;
    int reveals = 0;
    int installs = 0;
    QStringList finished;
    friend bool operator==(const Done&, const Done&) = default;
};

class FirstRunKeys : public ::testing::Test {
protected:
    void open(const Scene& scene)
    {
        view.reset();
        calls = {};
        OnboardingServices s;
        s.after = testing::manualScheduler(h.clock);
        s.isTrusted = [trusted = scene.trusted] { return trusted; };
        s.promptForTrust = [] {};
        s.panelVisible = [] { return false; };
        s.detect = [found = scene.meetingFound](PlatformPreference) { return found; };
        s.background = [](std::function<void()> work) { work(); };
        s.sdStatus = [status = scene.streamDeck] { return status; };
        s.sdInstall = [this] {
            ++calls.installs;
            return std::pair { true, QStringLiteral("Installed.") };
        };
        s.openAccessibilitySettings = [] { return true; };
        s.revealApp = [this] { ++calls.reveals; };
        s.close = [this] { ++calls.closes; };
        s.onDone = [this](bool messages) {
            calls.finished << (messages ? QStringLiteral("messages") : QStringLiteral("finish"));
        };
        s.offers = [] { return DesktopOffers {}; };
        view = std::make_unique<OnboardingView>(*h.runner, s);
        view->resize(Onboarding::size);
        view->show();
        ASSERT_TRUE(testing::activated(view.get()));
        OnboardingModel& m = view->model();
        for (int i = 0; i < scene.advances; ++i)
            m.advance();
        if (scene.backUngranted) {
            m.perform(Command::openSystemSettings);
            m.applicationActivated();
        }
        // The timers' first rounds: trust, the meeting, the plug-in's state.
        h.clock.advance(OnboardingModel::meetingInterval + 0.1);
        view->settleAnimations();
        QApplication::processEvents();
    }

    Done done() const
    {
        Done d = calls;
        const OnboardingInputs& in = view->model().inputs();
        d.step = in.step;
        d.openedSettings = in.openedSystemSettings;
        d.ranTest = in.ranTest || in.testResult.has_value();
        return d;
    }

    // The page's buttons as the model lists them, each under the title its button carries.
    QList<OnboardingButton> buttons() const
    {
        const OnboardingPage page = view->model().page();
        QList<OnboardingButton> all = page.content;
        for (const auto& extra : { page.hintButton, page.pluginButton, page.footer }) {
            if (extra)
                all << *extra;
        }
        return all;
    }

    QAbstractButton* shown(const QString& title) const
    {
        auto* b = view->currentPage()->findChild<QAbstractButton*>(title);
        return b && b->isVisible() && b->isEnabled() ? b : nullptr;
    }

    void tabTo(QAbstractButton* target)
    {
        for (int i = 0; i < 20 && QApplication::focusWidget() != target; ++i) {
            testing::xdotool({ QStringLiteral("key"), QStringLiteral("Tab") });
            testing::waitFor([&] { return QApplication::focusWidget() == target; }, 300);
        }
        ASSERT_EQ(QApplication::focusWidget(), target)
            << "Tab never reached " << target->text().toStdString();
    }

    // Whether `before` → `after` is what `command` does.
    static bool did(Command command, const Done& before, const Done& after)
    {
        switch (command) {
        case Command::advance:
            return after.step == before.step + 1;
        case Command::later:
            return after.closes == before.closes + 1;
        case Command::openSystemSettings:
            return after.openedSettings && after.step == before.step;
        case Command::revealApp:
            return after.reveals == before.reveals + 1;
        case Command::runTest:
            return after.ranTest && !before.ranTest;
        case Command::installPlugin:
            return after.installs == before.installs + 1;
        case Command::openMessages:
            return after.finished == before.finished + QStringList { QStringLiteral("messages") };
        case Command::finish:
            return after.finished == before.finished + QStringList { QStringLiteral("finish") };
        }
        return false;
    }

    testing::RunnerHarness h;
    Done calls;
    std::unique_ptr<OnboardingView> view;
};

TEST_F(FirstRunKeys, ReturnAndSpacePressEveryButton)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    using SD = StreamDeckInstaller::Status;
    const Scene scenes[] = {
        { "welcome" },
        { "permission", false, 1 },
        { "permission, back and still off", false, 1, true },
        { "test, a meeting found", true, 0, false, true },
        { "shortcut", true, 1, false, true },
        { "ready, a Stream Deck", true, 2, false, true, SD::notInstalled },
    };
    int presses = 0;
    for (const Scene& scene : scenes) {
        ASSERT_NO_FATAL_FAILURE(open(scene));
        const QList<OnboardingButton> all = buttons();
        ASSERT_FALSE(all.isEmpty()) << scene.name;
        const std::optional<OnboardingButton> primary = view->model().page().defaultButton();
        for (const OnboardingButton& b : all) {
            if (!b.enabled)
                continue;
            for (const char* key : { "Return", "space" }) {
                SCOPED_TRACE(std::string(scene.name) + ": " + key + " on “" + b.title.toStdString() + "”");
                ASSERT_NO_FATAL_FAILURE(open(scene));
                QAbstractButton* button = shown(b.title);
                ASSERT_NE(button, nullptr);
                ASSERT_NO_FATAL_FAILURE(tabTo(button));
                const Done before = done();
                const Command expected = QByteArray(key) == "Return" && primary && primary->enabled
                    ? primary->command
                    : b.command;
                testing::xdotool({ QStringLiteral("key"), QString::fromLatin1(key) });
                EXPECT_TRUE(eventually([&] { return did(expected, before, done()); }, 3000));
                ++presses;
            }
        }
    }
    // Every state's buttons, each with both keys.
    EXPECT_GE(presses, 22);
}

} // namespace
} // namespace larkspan
