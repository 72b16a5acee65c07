#include "endpoint/stream_deck_installer.h"

#include "engine/event_log.h"
#include "https_server_fixture.h"
#include "platform/sim/scenario.h"
#include "platform/sim/sim_desktop.h"
#include "small_disk.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

namespace larkspan {
namespace {

using Status = StreamDeckInstaller::Status;

void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(contents);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

class StreamDeckInstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resources = testing::currentHome().path() + "/resources";
        qputenv("LARKSPAN_RESOURCES", resources.toUtf8());
        bundled = resources + "/" + StreamDeckInstaller::pluginID;
        writeFile(bundled + "/manifest.json", R"({"UUID":"com.quorvane.larkspan"})");
        writeFile(bundled + "/pi/send.html", "<html></html>");
        writeFile(bundled + "/imgs/plugin.png", QByteArray("\x89PNG\0\1", 6));
        platform::installDesktop(desktop);
    }
    void TearDown() override
    {
        // A relaunch still waiting in the background holds on to this test's fakes.
        QThreadPool::globalInstance()->waitForDone(10000);
        platform::installDesktop(platform::makeUnavailableDesktop());
        qunsetenv("LARKSPAN_RESOURCES");
    }

    // The Stream Deck application on this desktop, but no plug-ins folder yet.
    void streamDeckInstalled() { world().install(StreamDeckInstaller::streamDeckBundleID(), location); }
    // A running instance that goes `quitDelay` seconds after a quit request (never: none).
    sim::ProcessId streamDeckRunning(std::optional<double> quitDelay = 0.0)
    {
        const sim::ProcessId pid = world().addProcess(StreamDeckInstaller::streamDeckBundleID());
        world().updateProcess(pid, [&](sim::Process& p) { p.quitDelay = quitDelay; });
        return pid;
    }
    // A simulated process only ever goes after a quit request.
    bool quitRequested(sim::ProcessId pid)
    {
        const auto process = world().process(pid);
        return !process || process->quitRequested;
    }
    int launches() { return world().launched().size(); }

    sim::World& world() { return desktop->world(); }
    ManualClock& clock() { return desktop->manualClock(); }

    QString resources;
    QString bundled;
    const QString location = "/usr/share/applications/opendeck.desktop";
    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>();
};

TEST_F(StreamDeckInstallerTest, StatusFollowsTheFilesAndTheApplication)
{
    EXPECT_EQ(StreamDeckInstaller::status(), Status::streamDeckMissing);

    // Either the application or its plug-ins folder is enough to go on.
    QDir().mkpath(StreamDeckInstaller::pluginsDir());
    EXPECT_EQ(StreamDeckInstaller::status(), Status::notInstalled);
    QDir(StreamDeckInstaller::pluginsDir()).removeRecursively();
    streamDeckInstalled();
    EXPECT_EQ(StreamDeckInstaller::status(), Status::notInstalled);

    ASSERT_TRUE(StreamDeckInstaller::install(false).first);
    EXPECT_EQ(StreamDeckInstaller::status(), Status::installed);

    // The host's own clutter at the top level changes nothing; a file in a hidden folder does.
    const QString installed = StreamDeckInstaller::installedPluginURL();
    writeFile(installed + "/.DS_Store", "finder");
    writeFile(installed + "/pi/.swp", "editor");
    EXPECT_EQ(StreamDeckInstaller::status(), Status::installed);
    writeFile(installed + "/.cache/state", "x");
    EXPECT_EQ(StreamDeckInstaller::status(), Status::outdated);

    ASSERT_TRUE(StreamDeckInstaller::install(false).first);
    EXPECT_EQ(StreamDeckInstaller::status(), Status::installed);
    writeFile(installed + "/pi/send.html", "<html></html>!"); // one byte more
    EXPECT_EQ(StreamDeckInstaller::status(), Status::outdated);

    // Without the plug-in in this build there is nothing to compare against.
    QDir(bundled).removeRecursively();
    EXPECT_EQ(StreamDeckInstaller::status(), Status::installed);
    EXPECT_EQ(StreamDeckInstaller::install(false),
        std::make_pair(false, QString("The plugin is missing from this build of Larkspan.")));
}

TEST_F(StreamDeckInstallerTest, DigestIgnoresListingOrderAndCountsEveryByte)
{
    const QString a = testing::currentHome().path() + "/a";
    const QString b = testing::currentHome().path() + "/b";
    for (const char* name : { "z.txt", "B/x", "a/y", "é.txt" })
        writeFile(a + "/" + name, name);
    for (const char* name : { "é.txt", "a/y", "B/x", "z.txt" })
        writeFile(b + "/" + name, name);
    EXPECT_EQ(StreamDeckInstaller::folderHash(a), StreamDeckInstaller::folderHash(b));
    EXPECT_EQ(StreamDeckInstaller::folderHash(a).size(), 64);
    EXPECT_EQ(StreamDeckInstaller::folderHash(a), StreamDeckInstaller::folderHash(a).toLower());

    // A renamed file is a different folder, and so is an empty file more.
    QFile::rename(b + "/z.txt", b + "/Z.txt");
    EXPECT_NE(StreamDeckInstaller::folderHash(a), StreamDeckInstaller::folderHash(b));
    QFile::rename(b + "/Z.txt", b + "/z.txt");
    EXPECT_EQ(StreamDeckInstaller::folderHash(a), StreamDeckInstaller::folderHash(b));
    writeFile(b + "/empty", "");
    EXPECT_NE(StreamDeckInstaller::folderHash(a), StreamDeckInstaller::folderHash(b));

    EXPECT_EQ(StreamDeckInstaller::folderHash(testing::currentHome().path() + "/missing"), "");
}

TEST_F(StreamDeckInstallerTest, InstallReplacesTheCopyAndRemovesTheOldName)
{
    streamDeckInstalled();
    const QString plugins = StreamDeckInstaller::pluginsDir();
    const QString installed = StreamDeckInstaller::installedPluginURL();
    writeFile(installed + "/stale-file.js", "old");
    writeFile(plugins + "/" + StreamDeckInstaller::oldPluginID + "/manifest.json", "{}");
    writeFile(plugins + "/com.other.plugin.sdPlugin/manifest.json", "{}");

    const auto [ok, message] = StreamDeckInstaller::install(false);
    EXPECT_TRUE(ok);
    EXPECT_EQ(message, "Plugin installed. Restart Stream Deck to load it.");
    EXPECT_FALSE(QFileInfo::exists(installed + "/stale-file.js")); // replaced whole, never merged
    EXPECT_EQ(readFile(installed + "/pi/send.html"), "<html></html>");
    EXPECT_EQ(StreamDeckInstaller::folderHash(installed), StreamDeckInstaller::folderHash(bundled));
    const QStringList left = QDir(plugins).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, QStringList({ "com.other.plugin.sdPlugin", StreamDeckInstaller::pluginID }));

    const QStringList log = eventLog::tail(5);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].endsWith("\tstreamdeck\tOK\t0\tplugin installed")) << log[0].toStdString();
}

TEST_F(StreamDeckInstallerTest, NothingToInstallIntoChangesNothing)
{
    EXPECT_EQ(StreamDeckInstaller::install(true),
        std::make_pair(false, QString("Stream Deck isn't installed on this computer.")));
    EXPECT_FALSE(QFileInfo::exists(StreamDeckInstaller::pluginsDir()));
    EXPECT_TRUE(eventLog::tail(5).isEmpty());
}

TEST_F(StreamDeckInstallerTest, ACopyThatFailsLeavesNoHalfCopiedPlugin)
{
    streamDeckInstalled();
    const sim::ProcessId pid = streamDeckRunning();
    ASSERT_TRUE(StreamDeckInstaller::install(false).first);
    // A file of the bundle that cannot be read (a link to nowhere fails even for root).
    ASSERT_TRUE(QFile::link(resources + "/nowhere", bundled + "/pi/broken.js"));

    const auto [ok, message] = StreamDeckInstaller::install(true);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(message.startsWith("Could not copy the plugin: ")) << message.toStdString();
    EXPECT_TRUE(message.contains("broken.js")) << message.toStdString();
    EXPECT_FALSE(quitRequested(pid));
    // The installed copy stays as it was; nothing half-copied is left beside it.
    EXPECT_EQ(QDir(StreamDeckInstaller::pluginsDir())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { StreamDeckInstaller::pluginID });
    EXPECT_EQ(readFile(StreamDeckInstaller::installedPluginURL() + "/pi/send.html"), "<html></html>");
    EXPECT_EQ(eventLog::tail(5).size(), 1); // only the first, successful install
}

// An update on a real full disk (a small tmpfs over the plug-ins folder): the new copy does not
// fit, the installed plug-in stays byte for byte, and the message gives the system's reason.
TEST_F(StreamDeckInstallerTest, AnUpdateOnAFullDiskLeavesTheInstalledPluginAsItWas)
{
    streamDeckInstalled();
    testing::SmallDisk disk(StreamDeckInstaller::pluginsDir(), 256 * 1024);
    LARKSPAN_NEEDS_SMALL_DISK(disk);
    ASSERT_TRUE(StreamDeckInstaller::install(false).first);
    const QString installed = StreamDeckInstaller::installedPluginURL();
    const QString before = StreamDeckInstaller::folderHash(installed);

    writeFile(bundled + "/imgs/large.png", QByteArray(200 * 1024, 'x'));
    disk.fill(64 * 1024);
    const auto [ok, message] = StreamDeckInstaller::install(false);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(message.startsWith("Could not copy the plugin: ")) << message.toStdString();
    EXPECT_TRUE(message.contains("No space left on device")) << message.toStdString();
    EXPECT_EQ(StreamDeckInstaller::folderHash(installed), before);
    EXPECT_EQ(disk.names(), QStringList {}); // files only: the folders are checked below
    EXPECT_EQ(QDir(disk.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({ ".filler", StreamDeckInstaller::pluginID }));
    EXPECT_EQ(StreamDeckInstaller::status(), Status::outdated);

    disk.free();
    ASSERT_TRUE(StreamDeckInstaller::install(false).first);
    EXPECT_EQ(StreamDeckInstaller::folderHash(installed), StreamDeckInstaller::folderHash(bundled));
}

TEST_F(StreamDeckInstallerTest, PluginsFolderThatCannotBeMadeIsReported)
{
    streamDeckInstalled();
    const QString parent = QFileInfo(StreamDeckInstaller::pluginsDir()).absolutePath();
    QDir().mkpath(QFileInfo(parent).absolutePath());
    writeFile(parent, "a file where the folder belongs");
    const auto [ok, message] = StreamDeckInstaller::install(true);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(message.startsWith("Could not copy the plugin: ")) << message.toStdString();
    EXPECT_EQ(launches(), 0);
}

TEST_F(StreamDeckInstallerTest, RestartBranches)
{
    // Not running and not installed, but the folder exists.
    QDir().mkpath(StreamDeckInstaller::pluginsDir());
    EXPECT_EQ(StreamDeckInstaller::install(true),
        std::make_pair(true, QString("Plugin installed. Open Stream Deck to use it.")));
    EXPECT_EQ(launches(), 0);

    // Installed, not running: opened at once.
    streamDeckInstalled();
    EXPECT_EQ(StreamDeckInstaller::install(true),
        std::make_pair(
            true, QString("Plugin installed and Stream Deck launched. Look for the Larkspan actions.")));
    EXPECT_EQ(world().launched(), QStringList({ StreamDeckInstaller::streamDeckBundleID() }));

    // Without a restart a running Stream Deck is left alone.
    const auto running = world().runningProcesses();
    ASSERT_EQ(running.size(), 1);
    EXPECT_EQ(
        StreamDeckInstaller::install(false).second, "Plugin installed. Restart Stream Deck to load it.");
    EXPECT_FALSE(quitRequested(running[0].pid));
    EXPECT_EQ(launches(), 1);
}

TEST_F(StreamDeckInstallerTest, ARunningStreamDeckIsReopenedOnceItHasQuit)
{
    struct Case {
        const char* name;
        std::optional<double> quitDelay;
        double openedAfter; // virtual seconds
    };
    streamDeckInstalled();
    for (const Case& c : { Case { "quits at once", 0.0, 0.0 }, Case { "quits late", 4.0, 4.2 },
             Case { "never quits", std::nullopt, 10.0 } }) {
        SCOPED_TRACE(c.name);
        const sim::ProcessId pid = streamDeckRunning(c.quitDelay);
        const int launchesBefore = launches();
        const double start = clock().now();

        EXPECT_EQ(StreamDeckInstaller::install(true),
            std::make_pair(true,
                QString("Plugin installed. Stream Deck is restarting — the Larkspan actions will appear in "
                        "its action "
                        "list.")));
        EXPECT_TRUE(quitRequested(pid));
        ASSERT_TRUE(testing::spinUntil(10, [&] { return launches() == launchesBefore + 1; }));
        const double waited = clock().now() - start;
        EXPECT_GE(waited, c.openedAfter - 1e-6);
        EXPECT_LE(waited, c.openedAfter + 0.3 + 1e-6);

        // Leave only the fresh instance running for the next case.
        for (const auto& p : world().runningProcesses())
            world().quit(p.pid);
    }
}

// The host as a scenario file describes it, not as a test adds it by hand: the installer must
// recognise the simulated application by the identity it looks for.
TEST_F(StreamDeckInstallerTest, AScenarioRunningTheHostIsFoundAndRelaunched)
{
    // This test's resources folder holds only the plug-in, so the selectors come from the source.
    const QByteArray scenario
        = R"({"selectors": ")" LARKSPAN_SOURCE_DIR
          R"(/resources/selectors.json", "applications": [{"kind": "streamDeck", "quitDelay": 1}]})";
    const auto loaded = sim::loadScenarioJson(scenario, resources + "/deck.json");
    ASSERT_TRUE(loaded.desktop) << loaded.error.toStdString();
    desktop = std::static_pointer_cast<sim::SimDesktop>(loaded.desktop);
    platform::installDesktop(desktop);
    const auto before = world().runningProcesses();
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(StreamDeckInstaller::status(), Status::notInstalled);

    EXPECT_EQ(StreamDeckInstaller::install(true).second,
        "Plugin installed. Stream Deck is restarting — the Larkspan actions will appear in its action list.");
    EXPECT_TRUE(quitRequested(before[0].pid));
    ASSERT_TRUE(testing::spinUntil(10, [&] { return launches() == 1; }));
    EXPECT_EQ(world().launched(), QStringList { StreamDeckInstaller::streamDeckBundleID() });

    // Installed and running: the fresh instance is the one left.
    EXPECT_EQ(StreamDeckInstaller::status(), Status::installed);
    const auto after = world().runningProcesses();
    ASSERT_EQ(after.size(), 1);
    EXPECT_NE(after[0].pid, before[0].pid);
    EXPECT_EQ(after[0].bundleId, StreamDeckInstaller::streamDeckBundleID());
}

TEST_F(StreamDeckInstallerTest, RelaunchFindsNothingToOpen)
{
    // Running, but the workspace cannot say where it is installed.
    QDir().mkpath(StreamDeckInstaller::pluginsDir());
    const sim::ProcessId pid = streamDeckRunning(1.0);
    EXPECT_TRUE(StreamDeckInstaller::install(true).first);
    QThreadPool::globalInstance()->waitForDone(10000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(quitRequested(pid));
    EXPECT_EQ(launches(), 0);
}

} // namespace
} // namespace larkspan
