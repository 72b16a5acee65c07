/*
 * Draws the settings window on two of its tabs and the About window, once light and once dark, and
 * saves each as an image. No pixels are compared: a check fails only where saveScreenshot()
 * returns an empty result, so judging the looks is left to a person.
 */
#include "runner_fixture.h"
#include "scoped_appearance.h"
#include "screenshot.h"
#include "shell/about_window.h"
#include "shell/settings_view.h"
#include "ui/settings_nav.h"

#include <gtest/gtest.h>
#include <QApplication>

namespace larkspan {
namespace {

// The settings window with its real Home and AI Producer tabs, and the About window, light and
// dark, to look at.
TEST(SettingsScreenshots, SettingsAndAboutLightAndDark)
{
    for (bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // Built after the appearance and so destroyed before it, as are the views below.
        testing::RunnerHarness h;
        SettingsNav nav;
        SettingsView settings(nav, h.runner.get());
        settings.show();

        h.settle();
        QApplication::processEvents();
        EXPECT_FALSE(testing::saveScreenshot(&settings, QStringLiteral("settings-home-") + suffix).isEmpty());
        // The view follows nav, so the tag alone switches the page.
        nav.setTab(QStringLiteral("producer"));
        h.settle();
        QApplication::processEvents();
        EXPECT_FALSE(
            testing::saveScreenshot(&settings, QStringLiteral("settings-producer-") + suffix).isEmpty());

        AboutView about;
        about.setFixedSize(280, 340);
        EXPECT_FALSE(testing::saveScreenshot(&about, QStringLiteral("about-") + suffix).isEmpty());
    }
}

} // namespace
} // namespace larkspan
