/*
 * Runs the update check against a local HTTPS server, or a plain TCP listener, and compares the
 * sentence it answers with. The fixture hands Updater its alert, the server's TLS configuration
 * and version 1.4.2 through install, and a simulated desktop records the addresses opened. A
 * check's outcome is seen through the sentence callback, the onUpdateFound hook that appends to
 * found, and the alerts recorded in alert.shown. Updater is used through static members, so every
 * test resets it before installing its own parts and again at the end.
 */
#include "endpoint/updater.h"

#include "https_server_fixture.h"
#include "platform/sim/sim_desktop.h"
#include "recording_alert.h"

#include <gtest/gtest.h>
#include <QTcpServer>

namespace larkspan {
namespace {

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without
        // a server.
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        Updater::resetForTests();
        platform::installDesktop(desktop);
        Updater::install({ &alert, server.configuration(), QString("1.4.2") });
        // The hook captures this fixture and install takes the alert's address, so neither may be
        // used after the test object is gone.
        Updater::onUpdateFound = [this](const Appcast& a) { found.append(a); };
    }
    void TearDown() override
    {
        Updater::resetForTests();
        platform::installDesktop(platform::makeUnavailableDesktop());
    }
    // What the download button opened in the (simulated) browser.
    QStringList opened() const { return desktop->world().openedUrls(); }

    // Turns the asynchronous check into a plain call: the callback stores the sentence while
    // spinUntil waits for it. If none comes in time, the EXPECT fails and the caller gets "(no
    // answer)", so its own comparison fails as well and names the step.
    QString check(const QString& feed, bool interactive)
    {
        std::optional<QString> sentence;
        Updater::check(feed, interactive, [&](const QString& s) { sentence = s; });
        EXPECT_TRUE(testing::spinUntil(20, [&] { return sentence.has_value(); }));
        return sentence.value_or("(no answer)");
    }

    testing::LocalHttpsServer server;
    testing::RecordingAlert alert;
    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>();
    QList<Appcast> found;
};

TEST_F(UpdateCheck, SentencesForEachKindOfFeed)
{
    struct Case {
        const char* name;
        QByteArray body;
        QString sentence;
        int foundCount;
    };
    const QList<Case> cases = {
        { "newer", R"({"version":"1.5","downloadURL":"https://example.com/d","notes":"n"})",
            "Larkspan 1.5 is available", 1 },
        { "same", R"({"version":"1.4.2","downloadURL":"https://example.com/d"})", "You're up to date (1.4.2)",
            0 },
        { "older", R"({"version":"1.4.1.9","downloadURL":"https://example.com/d"})",
            "You're up to date (1.4.2)", 0 },
        { "missing notes", R"({"version":"1.10","downloadURL":"https://example.com/d"})",
            "Larkspan 1.10 is available", 1 },
        { "null notes", R"({"version":"2.0-beta","downloadURL":"https://example.com/d","notes":null})",
            "Larkspan 2.0-beta is available", 1 },
        { "numeric version", R"({"version":2.0,"downloadURL":"https://example.com/d"})",
            "Couldn't check for updates: The update feed's “version” isn't text.", 0 },
        { "no download address", R"({"version":"2.0"})",
            "Couldn't check for updates: The update feed has no “downloadURL”.", 0 },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file name (feed0.json, feed1.json and so on), so no case can be
        // answered with an earlier body.
        const QString name = QString("feed%1.json").arg(n++);
        server.addFile(name, c.body);
        // The hook keeps appending through the whole test, so the list is emptied to make
        // foundCount hold for one case.
        found.clear();
        EXPECT_EQ(check(server.url(name), false), c.sentence);
        EXPECT_EQ(found.size(), c.foundCount);
    }
    EXPECT_TRUE(alert.shown.isEmpty()); // never interactive here
}

TEST_F(UpdateCheck, TheBodyDecidesNotTheStatus)
{
    server.addFile("error.html", "<!DOCTYPE html><html><body><h1>Service Unavailable</h1></body></html>",
        "503 Service Unavailable", "text/html");
    // The sentence has to come from parsing the HTML, with no mention of the 503. Only its
    // beginning is compared, which leaves the parser's details open.
    const QString sentence = check(server.url("error.html"), true);
    EXPECT_TRUE(sentence.startsWith("Couldn't check for updates: The update feed isn't valid JSON"))
        << sentence.toStdString();
    server.addFile("ok-page.html", "<html>fine</html>", "200 OK", "text/html");
    EXPECT_TRUE(check(server.url("ok-page.html"), true)
                    .startsWith("Couldn't check for updates: The update feed isn't"));
    // These checks were interactive, yet a failure raises no alert: the caller learns of it from
    // the sentence.
    EXPECT_TRUE(found.isEmpty());
    EXPECT_TRUE(alert.shown.isEmpty());

    // A feed served with an error status still counts.
    server.addFile("odd.json", R"({"version":"1.5","downloadURL":"https://example.com/d"})", "404 Not Found");
    EXPECT_EQ(check(server.url("odd.json"), false), "Larkspan 1.5 is available");
}

TEST_F(UpdateCheck, InteractiveOffersAtOnceWithTheSameSentence)
{
    server.addFile(
        "appcast.json", R"({"version":"1.5","downloadURL":"https://example.com/Larkspan-1.5.dmg"})");
    // Has to be set before the check, because the alert is shown and answered while the check
    // runs.
    alert.answer = 0; // Download
    EXPECT_EQ(check(server.url("appcast.json"), true), "Larkspan 1.5 is available");
    ASSERT_EQ(alert.shown.size(), 1);
    EXPECT_EQ(alert.shown[0].message, "Larkspan 1.5 is available");
    EXPECT_EQ(alert.shown[0].informativeText, "A new version is ready to download.");
    EXPECT_EQ(opened(), QStringList({ "https://example.com/Larkspan-1.5.dmg" }));
    EXPECT_EQ(found.size(), 1);

    // The same feed without interaction gives the same sentence and calls the hook again (found
    // goes from 1 to 2), but the alert count stays at 1.
    EXPECT_EQ(check(server.url("appcast.json"), false), "Larkspan 1.5 is available");
    EXPECT_EQ(alert.shown.size(), 1);
    EXPECT_EQ(found.size(), 2);
}

TEST_F(UpdateCheck, NetworkFailuresAreReported)
{
    // No server of this test listens on the free port, so the connection itself fails before any
    // TLS or feed handling.
    const QString refused
        = check(QString("https://127.0.0.1:%1/appcast.json").arg(testing::freePort()), true);
    EXPECT_EQ(refused, "Couldn't check for updates: Connection refused");

    // The server's certificate is trusted only through the injected configuration.
    server.addFile("appcast.json", R"({"version":"1.5","downloadURL":"https://example.com/d"})");
    // Replaces what SetUp installed: with no configuration given, the check has no reason to
    // accept the test server's certificate.
    Updater::install({ &alert, std::nullopt, QString("1.4.2") });
    const QString untrusted = check(server.url("appcast.json"), true);
    EXPECT_TRUE(untrusted.startsWith("Couldn't check for updates: ")) << untrusted.toStdString();
    // The reason's wording is left open, but there must be some text after the prefix.
    EXPECT_NE(untrusted, "Couldn't check for updates: ");
    EXPECT_TRUE(found.isEmpty());
}

TEST_F(UpdateCheck, PlainHttpMakesNoRequest)
{
    QTcpServer listener;
    // Port 0 lets the system pick a free port. The listener is real, so a request sent by mistake
    // would be noticed.
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    bool connected = false;
    QObject::connect(&listener, &QTcpServer::newConnection, [&] { connected = true; });
    EXPECT_EQ(check(QString("http://127.0.0.1:%1/appcast.json").arg(listener.serverPort()), true),
        "Automatic updates aren't set up in this build");
    // The condition is never true, so this waits out the full time and gives a late connection the
    // chance to be reported. Without it, the flag could be read too early and the test would pass
    // for the wrong reason.
    testing::spinUntil(0.2, [] { return false; });
    EXPECT_FALSE(connected);
}

} // namespace
} // namespace larkspan
