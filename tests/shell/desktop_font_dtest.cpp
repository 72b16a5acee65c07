// Larkspan's windows at the desktop's font size, on a real X server: at Qt's default and at a 16 pt
// desktop font, every text of the settings window (each tab), the first run (each page), the
// About window and the "Teach a custom skill" sheet is at least the size its style has at that
// font — body text the desktop's own size, captions in proportion — so a host who enlarged their
// font gets every text enlarged. Screenshots of each, light and dark, are kept to look at. The
// same again with the 16 pt font coming from the desktop itself: KDE's kdeglobals and GNOME's
// XSETTINGS.
#include "desktop_font_source.h"
#include "fake_window_platform.h"
#include "manual_scheduler.h"
#include "producer/views/custom_skill_sheet.h"
#include "runner_fixture.h"
#include "scoped_appearance.h"
#include "screenshot.h"
#include "shell/about_window.h"
#include "shell/onboarding.h"
#include "shell/settings_tabs.h"
#include "shell/settings_view.h"
#include "shell/settings_window.h"
#include "text_sizes.h"
#include "ui/settings_nav.h"
#include "x_display.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <QScreen>

namespace larkspan {
namespace {

using testing::DesktopFont;
using testing::DesktopFontSource;

QString variant(qreal points)
{
    const DesktopFontSource desktop = DesktopFontSource::current();
    if (desktop.isSet())
        return QStringLiteral("%1pt-%2").arg(desktop.points).arg(desktop.kind);
    return points > 0 ? QStringLiteral("%1pt").arg(points) : QStringLiteral("default");
}

void expectNoSmallText(QWidget* root, const QString& where)
{
    const QMap<int, int> seen = testing::expectNoTextBelowTheSmallestStyle(root, where);
    // Body text is drawn at the desktop's size, never smaller.
    EXPECT_TRUE(
        seen.isEmpty() || seen.contains(DesktopFont::pixels()) || seen.lastKey() > DesktopFont::pixels())
        << where.toStdString();
}

class DesktopFontWindows : public ::testing::TestWithParam<qreal> { };

TEST_P(DesktopFontWindows, EveryTextGrowsWithTheDesktopsFont)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const DesktopFontSource desktop = DesktopFontSource::current();
    if (desktop.isSet()) {
        if (GetParam() > 0)
            GTEST_SKIP() << "the desktop sets the font here";
        ASSERT_EQ(QApplication::font().pointSizeF(), desktop.points) << "the desktop's font did not reach Qt";
    }
    const DesktopFont font(GetParam());
    const QString size = variant(GetParam());
    std::printf("desktop font %s: %d px, smallest style %d px\n", qPrintable(size), DesktopFont::pixels(),
        DesktopFont::smallest());
    for (bool dark : { false, true }) {
        SCOPED_TRACE(testing::Appearance::name(dark).toStdString());
        testing::ScopedAppearance appearance(dark);
        const QString suffix = u'-' + size + u'-' + testing::Appearance::name(dark);
        testing::RunnerHarness h;

        // The settings window, each tab.
        {
            testing::FakeWindowPlatform fake;
            fake.area = QRectF(QGuiApplication::primaryScreen()->availableGeometry());
            WindowPresenter presenter(fake.services());
            SettingsNav nav;
            SettingsWindow::show(h.runner.get(), presenter, nav);
            QWidget* window = presenter.window(SettingsWindow::id);
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(testing::activated(window));
            auto* view = window->findChild<SettingsView*>();
            ASSERT_NE(view, nullptr);
            for (const SettingsTab& tab : settingsTabs()) {
                const QString tag = settingsTabText(tab.tag);
                nav.setTab(tag);
                testing::settleFor(50);
                expectNoSmallText(view->currentPage(), QStringLiteral("settings, ") + tag);
                testing::saveScreenshot(window, QStringLiteral("desktop-font-settings-") + tag + suffix);
            }
            presenter.close(SettingsWindow::id);
            fake.advance(0.05);
        }

        // The first run, each page.
        {
            OnboardingServices s;
            s.after = testing::manualScheduler(h.clock);
            s.isTrusted = [] { return false; };
            s.promptForTrust = [] {};
            s.panelVisible = [] { return false; };
            s.detect = [](PlatformPreference) { return true; };
            s.background = [](std::function<void()> work) { work(); };
            s.sdStatus = [] { return StreamDeckInstaller::Status::notInstalled; };
            OnboardingView firstRun(*h.runner, s);
            firstRun.resize(Onboarding::size);
            firstRun.show();
            for (int step = 0; step <= 4; ++step) {
                while (firstRun.model().inputs().step < step)
                    firstRun.model().advance();
                h.clock.advance(OnboardingModel::meetingInterval + 0.1);
                firstRun.settleAnimations();
                QApplication::processEvents();
                expectNoSmallText(firstRun.currentPage(), QStringLiteral("first run page %1").arg(step));
                testing::saveScreenshot(
                    &firstRun, QStringLiteral("desktop-font-first-run-%1").arg(step) + suffix);
            }
        }

        AboutView about;
        about.show();
        QApplication::processEvents();
        expectNoSmallText(&about, QStringLiteral("about"));
        testing::saveScreenshot(&about, QStringLiteral("desktop-font-about") + suffix);

        CustomSkillSheet sheet([](const SkillConfig&) {});
        sheet.show();
        QApplication::processEvents();
        expectNoSmallText(&sheet, QStringLiteral("custom skill sheet"));
        testing::saveScreenshot(&sheet, QStringLiteral("desktop-font-custom-skill") + suffix);
    }
}

// 0: the font Qt gives where no desktop sets one.
INSTANTIATE_TEST_SUITE_P(DefaultAndSixteenPoints, DesktopFontWindows, ::testing::Values(0.0, 16.0),
    [](const ::testing::TestParamInfo<qreal>& info) {
        return info.param > 0 ? std::string("sixteen_points") : std::string("default");
    });

// KDE's kdeglobals, then GNOME's XSETTINGS.
TEST(DesktopFontWindowsFromTheDesktop, SixteenPointsFromKdeAndGnome)
{
    testing::expectPassUnderEachDesktopFont(16,
        QStringLiteral(
            "DefaultAndSixteenPoints/DesktopFontWindows.EveryTextGrowsWithTheDesktopsFont/default"));
}

} // namespace
} // namespace larkspan
