/*
 * Checks what Updater does without a server: comparing versions, naming the current one, offering
 * a download and turning down feed addresses it can't use. The version comparison needs no setup
 * and runs without the fixture. The other tests install a recording alert and a simulated desktop,
 * then read back which alerts were shown and which addresses were opened.
 */
#include "endpoint/updater.h"

#include "engine/app_version.h"
#include "https_server_fixture.h"
#include "platform/sim/sim_desktop.h"
#include "recording_alert.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Updater::resetForTests();
        platform::installDesktop(desktop);
        // The second nullopt leaves the version open, so currentVersion answers with appVersion().
        Updater::install({ &alert, std::nullopt, std::nullopt });
    }
    void TearDown() override
    {
        Updater::resetForTests();
        platform::installDesktop(platform::makeUnavailableDesktop());
    }
    // What the download button opened in the (simulated) browser.
    QStringList opened() const { return desktop->world().openedUrls(); }

    testing::RecordingAlert alert;
    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>();
};

TEST(UpdaterVersions, IsNewer)
{
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    // A version is split at its dots, pieces that aren't whole numbers are dropped, and the rest
    // compare as numbers with missing ones taken as 0. So "1.2" equals "1.2.0", and "1.rc1"
    // becomes [1], which equals [1, 0]. A dropped piece moves later ones forward: "1.beta.3" beats
    // "1.2" because 3 > 2.
    const QList<Case> cases = {
        { "1.10", "1.9", true }, { "1.9", "1.10", false }, { "1.2", "1.2.0", false },
        { "1.2.0", "1.2", false }, { "1.2.1", "1.2", true }, { "1.2", "1.2", false },
        { "2.0-beta", "1.9", true }, // "0-beta" is dropped: [2]
        { "2.0-beta", "2", false }, { "1.beta.3", "1.2", true }, // [1, 3]
        { "1..2", "1.1", true }, // empty pieces are left out: [1, 2]
        { "1.2.", "1.2", false }, { "+2", "1", true }, { "1.-1", "1", false }, { "1.rc1", "1.0", false },
        { "0.0.1", "0.0.0", true }, { "", "0", false }, { "abc", "", false },
        { "1.99999999999999999999", "1.5", false }, // too large to be a whole number: dropped
        { "10", "9.99.99", true }, { "1.٣", "1.2", false }, // only ASCII digits count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(Updater::isNewer(c.a, c.b), c.newer);
    }
}

TEST_F(UpdaterTest, CurrentVersionIsTheBuildsOrZeros)
{
    EXPECT_EQ(Updater::currentVersion(), appVersion());
    // An empty version is not the same as none: nullopt means the build's version, while an empty
    // string gives 0.0.0, which even 0.0.1 beats.
    Updater::install({ &alert, std::nullopt, QString() });
    EXPECT_EQ(Updater::currentVersion(), "0.0.0");
    EXPECT_TRUE(Updater::isNewer("0.0.1", Updater::currentVersion()));
}

TEST_F(UpdaterTest, OfferShowsNotesOrTheDefaultAndOpensOnlyOnDownload)
{
    // Three kinds of notes: given text is shown as it is, absent notes get the default sentence,
    // and an empty string stays empty instead of getting the default.
    Updater::offer({ "2.1", "https://example.com/Larkspan-2.1.dmg", QString("Better chat posting.") });
    Updater::offer({ "2.1", "https://example.com/Larkspan-2.1.dmg", std::nullopt });
    Updater::offer({ "2.1", "https://example.com/Larkspan-2.1.dmg", QString("") });
    // Stops the test here if an alert is missing, since the lines below index into the list.
    ASSERT_EQ(alert.shown.size(), 3);
    EXPECT_EQ(alert.shown[0].message, "Larkspan 2.1 is available");
    EXPECT_EQ(alert.shown[0].informativeText, "Better chat posting.");
    EXPECT_EQ(alert.shown[0].buttons, QStringList({ "Download", "Later" }));
    EXPECT_EQ(alert.shown[1].informativeText, "A new version is ready to download.");
    EXPECT_EQ(alert.shown[2].informativeText, "");
    EXPECT_TRUE(opened().isEmpty()); // "Later" every time

    alert.answer = 0;
    Updater::offer({ "2.1", "https://example.com/Larkspan-2.1.dmg", std::nullopt });
    EXPECT_EQ(opened(), QStringList({ "https://example.com/Larkspan-2.1.dmg" }));
}

TEST_F(UpdaterTest, DownloadOpensOnlyAWebAddress)
{
    alert.answer = 0;
    // Besides text that is no address, this covers schemes other than the web's and an https
    // address without a host.
    for (const char* bad : { "", "not a url at all::", "file:///usr/bin/xterm", "larkspan://do/lock-on",
             "javascript:alert(1)", "https://" }) {
        SCOPED_TRACE(bad);
        Updater::offer({ "2.1", bad, std::nullopt });
    }
    EXPECT_TRUE(opened().isEmpty());
    // Each of the six offers still shows its alert; the address is turned down only when it would
    // be opened.
    EXPECT_EQ(alert.shown.size(), 6);
}

TEST_F(UpdaterTest, AnAddressThatIsNotHttpsIsNotSetUp)
{
    for (const char* feed : { "", "http://127.0.0.1:1/appcast.json", "HTTPS://example.com/appcast.json",
             "ftp://example.com/appcast.json", "https://exa mple.com/%%", "appcast.json",
             " https://example.com/a" }) {
        SCOPED_TRACE(feed);
        std::optional<QString> sentence;
        Updater::check(feed, true, [&](const QString& s) { sentence = s; });
        // Has to be fatal, because reading an empty optional below would be undefined behaviour.
        ASSERT_TRUE(testing::spinUntil(5, [&] { return sentence.has_value(); }));
        EXPECT_EQ(*sentence, "Automatic updates aren't set up in this build");
    }
    // All these checks were interactive, and still none of them showed an alert.
    EXPECT_TRUE(alert.shown.isEmpty());
}

} // namespace
} // namespace larkspan
