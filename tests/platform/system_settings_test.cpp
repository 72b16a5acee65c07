/*
 * Runs the accessibility opener against a fake launcher, once with the settings program found and
 * once not, and compares the commands started.
 */
#include "platform/system_settings.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

TEST(SystemSettings, OpensTheAccessibilityPaneOnlyWhereTheSettingsProgramExists)
{
    QStringList started;
    for (const QString& found : { QStringLiteral("/usr/bin/gnome-control-center"), QString() }) {
        started.clear();
        // The first function answers lookups, with an empty string for not found; the second
        // records the path and arguments and reports success.
        SystemSettings::setLauncher({
            [&](const QString& program) { return program == u"gnome-control-center" ? found : QString(); },
            [&](const QString& path, const QStringList& arguments) {
                started << path + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
                return true;
            },
        });
        EXPECT_EQ(SystemSettings::openAccessibility(), !found.isEmpty());
        EXPECT_EQ(started,
            found.isEmpty() ? QStringList()
                            : QStringList({ "/usr/bin/gnome-control-center universal-access" }));
    }
    // The launcher is set statically and these lambdas capture locals, so it must not outlive the
    // test.
    SystemSettings::setLauncher({});
}

} // namespace
} // namespace larkspan
