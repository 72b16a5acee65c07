/*
 * Checks that settings pages open through a control centre program found on PATH, by running a
 * real child process. Each test first points PATH at a directory meant to lack the program and
 * expects refusal, then installs a shell script there and expects success. The script writes its
 * arguments to a file, which the test polls for and compares with the expected page name.
 */
#include "platform/clock.h"
#include "platform/system_settings.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

namespace larkspan::platform {
namespace {

// PATH for the length of a test.
class ScopedPath {
public:
    // Saves the old value before replacing it. The environment belongs to the whole process, so
    // two of these must nest, not overlap.
    explicit ScopedPath(const QString& path)
        : saved_(qgetenv("PATH"))
    {
        qputenv("PATH", path.toUtf8());
    }
    ~ScopedPath() { qputenv("PATH", saved_); }

private:
    QByteArray saved_;
};

// A stand-in control centre in `bin` that writes the page it was asked for to `record`.
bool installControlCentre(const QString& bin, const QString& record)
{
    QFile script(bin + "/gnome-control-center");
    if (!script.open(QIODevice::WriteOnly))
        return false;
    // The shell creates the record by redirection before echo writes to it, so the file can
    // briefly exist empty.
    script.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(record).toUtf8());
    script.close();
    // Without the execute bit a PATH search would pass over the script.
    return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(SystemSettingsOnThisDesktop, OpensTheNotificationsPageOnlyWhereTheControlCentreExists)
{
    const QString bin = testing::currentHome().path() + "/bin";
    QDir().mkpath(bin);
    {
        ScopedPath path(bin);
        EXPECT_FALSE(SystemSettings::canOpenNotifications());
        EXPECT_FALSE(SystemSettings::openNotifications());
    }

    const QString record = testing::currentHome().path() + "/opened";
    ASSERT_TRUE(installControlCentre(bin, record));

    ScopedPath path(bin + ":/usr/bin:/bin");
    EXPECT_TRUE(SystemSettings::canOpenNotifications());
    EXPECT_TRUE(SystemSettings::openNotifications());
    ASSERT_TRUE(waitUntil(steadyClock(), 5, 0.02, [&] { return QFile::exists(record); }));
    QFile opened(record);
    // Existence alone is not enough: reading before echo has written would give an empty page
    // name.
    ASSERT_TRUE(waitUntil(steadyClock(), 5, 0.02, [&] { return QFileInfo(record).size() > 0; }));
    opened.open(QIODevice::ReadOnly);
    EXPECT_EQ(opened.readAll().trimmed(), "notifications");
}

TEST(SystemSettingsOnThisDesktop, OpensTheAccessibilityPageOnlyWhereTheControlCentreExists)
{
    const QString bin = testing::currentHome().path() + "/bin";
    QDir().mkpath(bin);
    {
        ScopedPath path(bin);
        EXPECT_FALSE(SystemSettings::openAccessibility());
    }
    const QString record = testing::currentHome().path() + "/opened";
    ASSERT_TRUE(installControlCentre(bin, record));

    ScopedPath path(bin + ":/usr/bin:/bin");
    EXPECT_TRUE(SystemSettings::openAccessibility());
    // A missing file has size 0 too, so this one wait covers both creation and content.
    ASSERT_TRUE(waitUntil(steadyClock(), 5, 0.02, [&] { return QFileInfo(record).size() > 0; }));
    QFile opened(record);
    opened.open(QIODevice::ReadOnly);
    EXPECT_EQ(opened.readAll().trimmed(), "universal-access");
}

} // namespace
} // namespace larkspan::platform
