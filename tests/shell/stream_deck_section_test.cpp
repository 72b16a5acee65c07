/*
 * Drives a StreamDeckSection the way a person does, by its button titles, and compares its title,
 * message and visible buttons after each step. The first test runs on the default services, so
 * each of its steps builds on the disk state left by the one before. The other two pass in
 * Services whose lambdas fix the status and the install result. An install's result comes in
 * through the event loop, so the tests that check one go on only once settled() has seen isBusy()
 * turn false.
 */
#include "platform/clock.h"
#include "platform/user_session.h"
#include "platform/user_session_recording.h"
#include "scoped_appearance.h"
#include "screenshot.h"
#include "shell/stream_deck_section.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>

namespace larkspan {
namespace {

// Lets the install's worker finish and its result arrive on the main queue.
bool settled(StreamDeckSection& section)
{
    // The poll has to process events itself: the result is delivered on this thread, so a plain
    // wait would keep isBusy() true until the limit of 20 ran out.
    return waitUntil(steadyClock(), 20, 0.01, [&] {
        QApplication::processEvents();
        return !section.isBusy();
    });
}

QString titleOf(const StreamDeckSection& section)
{
    return streamDeckLook(section.status()).title;
}

// The real installer in the test's HOME, with the plug-in this build ships.
TEST(StreamDeckSectionOnDisk, FromNoStreamDeckToInstalledToUpdate)
{
    // Stands in for the process-wide session, so the link opened below ends up in opened() where
    // it can be compared. The previous one is kept to be put back at the end.
    auto session = std::make_shared<platform::RecordingUserSession>();
    const auto previous = platform::currentUserSession();
    platform::installUserSession(session);
    // The missing folder is what "no Stream Deck" means here; one left over from an earlier run
    // would make the first title wrong.
    ASSERT_FALSE(QFileInfo::exists(StreamDeckInstaller::pluginsDir()));

    StreamDeckSection section;
    section.resize(560, 90);
    section.show();
    EXPECT_EQ(titleOf(section), "Stream Deck");
    EXPECT_EQ(section.visibleButtons(), (QStringList { "Get Stream Deck", "Recheck" }));
    section.button("Get Stream Deck")->click();
    EXPECT_EQ(session->workspace().opened(), (QList<QUrl> { QUrl(streamDeckHostPage) }));

    // An empty plug-ins folder is enough to count as having Stream Deck. The section is already on
    // screen, so it takes the Recheck click to read the status again.
    ASSERT_TRUE(QDir().mkpath(StreamDeckInstaller::pluginsDir()));
    section.button("Recheck")->click();
    EXPECT_EQ(titleOf(section), "Put messages on your Stream Deck");
    EXPECT_EQ(section.visibleButtons(), QStringList { "Install keys" });

    section.button("Install keys")->click();
    // No event has been processed since the click, so the busy flag, the disabled button and the
    // progress bar must all be set within the click itself.
    EXPECT_TRUE(section.isBusy());
    EXPECT_FALSE(section.button("Install keys")->isEnabled());
    EXPECT_TRUE(section.findChild<QProgressBar*>()->isVisibleTo(&section));
    ASSERT_TRUE(settled(section));
    EXPECT_EQ(titleOf(section), "Stream Deck keys installed");
    EXPECT_EQ(section.message(), "Plugin installed. Open Stream Deck to use it.");
    EXPECT_EQ(section.visibleButtons(), QStringList { "Reinstall" });
    EXPECT_FALSE(section.findChild<QProgressBar*>()->isVisibleTo(&section));

    // A reinstall drops the last sentence until its own arrives.
    section.button("Reinstall")->click();
    EXPECT_TRUE(section.message().isEmpty());
    EXPECT_FALSE(section.button("Reinstall")->isEnabled());
    ASSERT_TRUE(settled(section));
    EXPECT_EQ(section.message(), "Plugin installed. Open Stream Deck to use it.");

    // A trailing newline keeps the manifest valid JSON but changes its bytes, which is enough to
    // turn "installed" into "outdated".
    QFile manifest(StreamDeckInstaller::installedPluginURL() + "/manifest.json");
    ASSERT_TRUE(manifest.open(QIODevice::Append));
    manifest.write("\n");
    manifest.close();
    section.hide();
    section.show(); // coming on screen reads the status again
    EXPECT_EQ(titleOf(section), "Stream Deck plugin update");
    EXPECT_EQ(section.visibleButtons(), QStringList { "Update" });

    QThreadPool::globalInstance()->waitForDone(10000);
    platform::installUserSession(previous);
}

TEST(StreamDeckSectionResult, AFailedInstallShowsItsSentenceAndTheReReadStatus)
{
    StreamDeckSection::Services services;
    services.status = [] { return StreamDeckInstaller::Status::notInstalled; };
    services.install = [] {
        return std::pair<bool, QString> { false, "Could not copy the plugin: disk full" };
    };
    services.openHostPage = [] {};
    StreamDeckSection section(services);
    section.install();
    section.install(); // a second click while one runs starts nothing
    ASSERT_TRUE(settled(section));
    EXPECT_EQ(section.message(), "Could not copy the plugin: disk full");
    // The failure leaves the status at notInstalled, so the same button comes back enabled for
    // another try.
    EXPECT_EQ(section.visibleButtons(), QStringList { "Install keys" });
    EXPECT_TRUE(section.button("Install keys")->isEnabled());
}

TEST(StreamDeckSectionLooks, EveryStatusLightAndDark)
{
    using Status = StreamDeckInstaller::Status;
    // The second value goes into the picture's file name, as in "stream-deck-outdated-dark".
    const std::pair<Status, const char*> states[]
        = { { Status::streamDeckMissing, "missing" }, { Status::notInstalled, "not-installed" },
              { Status::installed, "installed" }, { Status::outdated, "outdated" } };
    for (bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        for (const auto& [status, name] : states) {
            StreamDeckSection::Services services;
            services.status = [status] { return status; };
            services.install = [] { return std::pair<bool, QString> { true, {} }; };
            services.openHostPage = [] {};
            QWidget frame;
            // The frame is the parent and deletes the section at the end of each turn. The sizes
            // leave an even border: 16 + 568 + 16 = 600 across and 12 + 80 + 12 = 104 down.
            auto* section = new StreamDeckSection(services, &frame);
            section->move(16, 12);
            section->resize(568, 80);
            frame.resize(600, 104);
            frame.show();
            EXPECT_FALSE(testing::saveScreenshot(
                &frame, QStringLiteral("stream-deck-%1-%2").arg(name, dark ? "dark" : "light"))
                             .isEmpty());
        }
    }
}

} // namespace
} // namespace larkspan
