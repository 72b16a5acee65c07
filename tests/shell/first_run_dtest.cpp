/*
 * Starts the real application inside the test process and walks a new user's path: test page,
 * shortcut page, ready page, Quick Panel. Buttons are clicked through Qt, while the shortcut is
 * typed through the X server, so the global hotkey registration is exercised too. Each step polls
 * for the page or window it expects before the next one acts, since the application answers
 * through the event loop. At the end the presets file is read from disk to see that the first run
 * was recorded as done.
 */
#include "../app/app_process.h"
#include "engine/preset_store.h"
#include "panels/window_presenter.h"
#include "runner/action_runner.h"
#include "shell/app_startup.h"
#include "shell/onboarding.h"
#include "temp_home.h"
#include "x_display.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace larkspan {
namespace {

using testing::eventually;

QWidget* onboardingWindow()
{
    return WindowPresenter::shared().window(Onboarding::windowID);
}

// Gives an empty string when the window, view, page or label is not there, so it can be polled
// before the window exists and while pages change.
QString pageText(const QString& name)
{
    QWidget* w = onboardingWindow();
    auto* view = w ? w->findChild<OnboardingView*>() : nullptr;
    QWidget* page = view ? view->currentPage() : nullptr;
    auto* label = page ? page->findChild<QLabel*>(name) : nullptr;
    return label ? label->text() : QString();
}

// Looks the button up by its object name, which carries the title, on the current page only. A
// missing, disabled or hidden button gives false without a click, so polling this waits for the
// button and then clicks it once.
bool press(const QString& title)
{
    QWidget* w = onboardingWindow();
    auto* view = w ? w->findChild<OnboardingView*>() : nullptr;
    QWidget* page = view ? view->currentPage() : nullptr;
    auto* button = page ? page->findChild<QAbstractButton*>(title) : nullptr;
    if (!button || !button->isEnabled() || !button->isVisible())
        return false;
    button->click();
    return true;
}

// The windowed application, started as the program starts it, from a fresh home on the demo
// meeting: the first-run window, the real hotkeys on this X server and the Quick Panel.
TEST(FirstRunOnX11, FromAFreshStartToTheQuickPanelWithItsWelcomeHint)
{
    // Keys sent by xdotool reach the application only through an X server, so another Qt platform
    // would make the later waits pointless.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString saved = QDir::currentPath();
    QDir::setCurrent(testing::currentHome().path()); // the demo meeting's transcript goes here
    testing::useDemoMeeting();

    {
        AppStartupServices services = AppStartupServices::withViews(nullptr);
        // These replacements keep the start independent of the machine: no installation problem is
        // reported, no link scheme is registered and no tray is expected.
        services.installProblem = [] { return std::optional<QString>(); };
        services.registerScheme = false;
        services.trayAvailable = [] { return false; };
        AppStartup startup(services);
        ASSERT_FALSE(startup.prepareDesktop());
        ASSERT_FALSE(startup.launch());

        ASSERT_TRUE(eventually([] { return WindowPresenter::shared().isVisible(Onboarding::windowID); }));
        // The demo desktop trusts us: the window opens on the test page.
        ASSERT_TRUE(eventually([] {
            return pageText(QStringLiteral("title")).startsWith(u"Prove it works");
        })) << pageText(QStringLiteral("title")).toStdString();
        // Polled because the button can be pressed only once the meeting has been found.
        ASSERT_TRUE(eventually([] { return press(QStringLiteral("Run the test")); }))
            << "the meeting is found: " << pageText(QStringLiteral("body")).toStdString();
        ASSERT_TRUE(eventually([] { return pageText(QStringLiteral("title")) == u"It worked."; }))
            << pageText(QStringLiteral("body")).toStdString();
        ASSERT_TRUE(press(QStringLiteral("Continue")));
        ASSERT_TRUE(eventually([] { return pageText(QStringLiteral("title")).startsWith(u"Press "); }));

        // Blocks until xdotool exits; the hotkey is then handled while the next wait runs. A tool
        // that cannot be started gives a negative code, so it fails here and not as a timeout
        // later.
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), { "key", "ctrl+alt+s" }), 0);
        ASSERT_TRUE(
            eventually([] { return pageText(QStringLiteral("title")) == u"That's the Quick Panel"; }));
        // Put away again, so "Finish" is the one that opens it.
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), { "key", "ctrl+alt+s" }), 0);
        ASSERT_TRUE(eventually([] { return !WindowPresenter::shared().isVisible(quickPanelWindowId); }));
        ASSERT_TRUE(press(QStringLiteral("Continue")));
        ASSERT_TRUE(eventually([] { return press(QStringLiteral("Finish")); }));

        ASSERT_TRUE(eventually([] { return WindowPresenter::shared().isVisible(quickPanelWindowId); }));
        EXPECT_TRUE(eventually([] { return !WindowPresenter::shared().isOpen(Onboarding::windowID); }));
        QWidget* panel = WindowPresenter::shared().window(quickPanelWindowId);
        ASSERT_NE(panel, nullptr);
        // The panel's hidden labels are found as well, hence the visibility check; the text must
        // also name the combination, not just begin like the hint.
        EXPECT_TRUE(eventually([panel] {
            for (QLabel* label : panel->findChildren<QLabel*>())
                if (label->isVisible() && label->text().startsWith(u"Press ")
                    && label->text().contains(u"Ctrl+Alt+S"))
                    return true;
            return false;
        })) << "the welcome hint";
        EXPECT_TRUE(ActionRunner::shared().showPanelWelcome());

        // Read from disk, not from the store in memory, to prove that the flag was saved. A
        // missing key reads as false and fails the check.
        QFile presets(ActionRunner::shared().store().filePath());
        ASSERT_TRUE(presets.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(presets.readAll()).object();
        EXPECT_TRUE(
            root.value(QStringLiteral("settings")).toObject().value(QStringLiteral("onboarded")).toBool())
            << presets.fileName().toStdString();
        WindowPresenter::shared().close(quickPanelWindowId);
        // The condition never holds, so this is a plain pause for the full timeout after the panel
        // closes, before the startup object is destroyed at the end of the block.
        eventually([] { return false; }, 300);
    }
    // Restored only after that block, so the application is torn down while the temporary home is
    // still the current directory.
    QDir::setCurrent(saved);
}

} // namespace
} // namespace larkspan
