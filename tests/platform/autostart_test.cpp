/*
 * Exercises login autostart by writing, reading back and removing a real desktop entry under the
 * test's home folder. Each test builds an Autostart for a given executable path, switches it with
 * setEnabled, then checks both the file on disk and isEnabled. setEnabled returns nullopt on
 * success and a message on failure, and isEnabled depends on what the entry says, not merely on
 * its presence.
 */
#include "platform/autostart.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace larkspan::platform {
namespace {

QString readAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// Returns void because ASSERT_TRUE can only be used in such a function.
void writeAll(const QString& path, const QString& text)
{
    // QFile does not create missing parent folders, so they are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

TEST(Autostart, WritesAnEntryThatStartsThisExecutableAndRemovesIt)
{
    const QString config = testing::currentHome().configHome();
    const QString exe = testing::currentHome().path() + "/bin/larkspan";
    writeAll(exe, "#!/bin/sh\n");
    const Autostart autostart({}, exe);
    EXPECT_EQ(autostart.filePath(), config + "/autostart/com.quorvane.larkspan.desktop");
    EXPECT_FALSE(autostart.isEnabled());

    EXPECT_EQ(autostart.setEnabled(true), std::nullopt);
    const QString text = readAll(autostart.filePath());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\nName=Larkspan\n"));
    EXPECT_TRUE(text.contains("\nExec=" + exe + "\n"));
    EXPECT_TRUE(autostart.isEnabled());

    EXPECT_EQ(autostart.setEnabled(false), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(autostart.filePath()));
    EXPECT_EQ(autostart.setEnabled(false), std::nullopt); // nothing to remove is no failure
}

TEST(Autostart, OnlyAnEntryForThisExecutableThatIsNotHiddenCountsAsOn)
{
    // The space and the double quote force the path to be quoted and escaped in the Exec line,
    // unlike the plain path that is written there verbatim.
    const QString exe = testing::currentHome().path() + "/My Apps/lark\"span";
    writeAll(exe, "#!/bin/sh\n");
    const Autostart autostart({}, exe);
    ASSERT_EQ(autostart.setEnabled(true), std::nullopt);
    EXPECT_EQ(Autostart::execProgram(readAll(autostart.filePath())), exe); // quoted and read back
    EXPECT_TRUE(autostart.isEnabled());

    // Appending to an otherwise valid entry leaves Hidden as the only reason for the answer to
    // change.
    writeAll(autostart.filePath(), Autostart::entryText(exe) + "Hidden=true\n");
    EXPECT_FALSE(autostart.isEnabled());
    writeAll(autostart.filePath(), Autostart::entryText("/usr/bin/other"));
    EXPECT_FALSE(autostart.isEnabled());
}

TEST(Autostart, AFolderWhereTheEntryGoesIsReportedNotHidden)
{
    const Autostart autostart({}, QCoreApplication::applicationFilePath());
    // A folder at the entry's own path means no file can be opened there for writing.
    ASSERT_TRUE(QDir().mkpath(autostart.filePath()));
    const auto failure = autostart.setEnabled(true);
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->contains(autostart.filePath())) << failure->toStdString();
    EXPECT_FALSE(autostart.isEnabled());
    // Removal fails here too, whereas a missing entry counts as success.
    EXPECT_TRUE(autostart.setEnabled(false).has_value());
}

} // namespace
} // namespace larkspan::platform
