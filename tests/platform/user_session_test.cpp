#include "platform/desktop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/user_session.h"
#include "platform/user_session_recording.h"

#include <gtest/gtest.h>

using namespace larkspan;

namespace {

// A simulated meeting desktop installed for the test, so anything that wrongly lands on the
// engines' desktop instead of the person's session shows up in it.
class UserSessionTest : public ::testing::Test {
protected:
    void SetUp() override { platform::installDesktop(meeting); }
    void TearDown() override
    {
        platform::installDesktop(platform::makeUnavailableDesktop());
        platform::installUserSession(nullptr);
        platform::setSessionWarningSink({});
    }

    void expectMeetingDesktopUntouched()
    {
        EXPECT_FALSE(meeting->pasteboard().string());
        EXPECT_TRUE(meeting->world().openedUrls().isEmpty());
        EXPECT_TRUE(meeting->world().revealedPaths().isEmpty());
    }

    std::shared_ptr<sim::SimDesktop> meeting = std::make_shared<sim::SimDesktop>();
};

TEST_F(UserSessionTest, AnInstalledRecorderReceivesCopyOpenAndReveal)
{
    auto recorder = std::make_shared<platform::RecordingUserSession>();
    platform::installUserSession(recorder);

    EXPECT_TRUE(platform::userSession().pasteboard().setString("Session report"));
    EXPECT_TRUE(platform::userSession().workspace().openUrl(QUrl("https://example.com/help")));
    EXPECT_TRUE(platform::userSession().workspace().reveal("/home/host/Larkspan/larkspan.log"));

    EXPECT_EQ(recorder->pasteboard().string(), "Session report");
    EXPECT_EQ(recorder->workspace().opened(), QList<QUrl> { QUrl("https://example.com/help") });
    EXPECT_EQ(recorder->workspace().revealed(), QStringList { "/home/host/Larkspan/larkspan.log" });
    expectMeetingDesktopUntouched();
}

// The headless application has no graphical session: a copy still reads back, and the opener
// says once a call what it could not do.
TEST_F(UserSessionTest, WithoutAGraphicalSessionTheClipboardIsItsOwnAndTheOpenerOnlyWarns)
{
    QStringList warnings;
    platform::setSessionWarningSink([&](const QString& reason) { warnings << reason; });
    auto& session = platform::userSession();

    EXPECT_TRUE(session.pasteboard().setString("Copied"));
    EXPECT_EQ(session.pasteboard().string(), "Copied");
    EXPECT_FALSE(session.workspace().openUrl(QUrl("https://example.com/help")));
    EXPECT_FALSE(session.workspace().reveal("/tmp/notes.txt"));
    // Nothing to open is not worth a line.
    EXPECT_FALSE(session.workspace().openUrl(QUrl()));
    EXPECT_FALSE(session.workspace().reveal(QString()));

    EXPECT_EQ(warnings,
        QStringList({ "Could not open https://example.com/help: there is no graphical session to open it in.",
            "Could not show /tmp/notes.txt: there is no graphical session to show it in." }));
    expectMeetingDesktopUntouched();
}

TEST_F(UserSessionTest, TheSimulatedDesktopRecordsARevealAndTheUnavailableOneRefuses)
{
    EXPECT_TRUE(meeting->workspace().reveal("/tmp/a.txt"));
    EXPECT_FALSE(meeting->workspace().reveal(""));
    EXPECT_EQ(meeting->world().revealedPaths(), QStringList { "/tmp/a.txt" });
    EXPECT_FALSE(platform::makeUnavailableDesktop()->workspace().reveal("/tmp/a.txt"));
}

} // namespace
