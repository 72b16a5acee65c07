/*
 * Checks how a JSON scenario file becomes a simulated desktop, and how a setting chooses between
 * desktops. loadScenario gives back either a desktop or an error text, and the tests examine both
 * outcomes. Scenarios made up here are written to the temporary home by writeScenario, and
 * withSelectors supplies the selectors entry so that a case can concentrate on the rest. Two tests
 * replace the desktop installed for the whole process, and one of them also sets environment
 * variables, so they undo this before they end.
 */
#include "platform/desktop.h"
#include "platform/sim/scenario.h"
#include "platform/sim/sim_desktop.h"
#include "platform/stream_deck_host.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

using namespace larkspan;
using larkspan::testing::fixturePath;

namespace {

// Opening for writing truncates, so a name can be used again and the file holds only the latest
// JSON. The file is closed when the function returns, which puts its contents on disk before the
// caller loads it.
QString writeScenario(const QString& name, const QByteArray& json)
{
    const QString path = QDir(larkspan::testing::currentHome().path()).filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(json);
    return path;
}

// The body is one or more JSON members without the outer braces: "front": "x" becomes an object
// holding selectors and front. It must not be empty, as the comma before it would then make the
// JSON invalid.
QByteArray withSelectors(const QByteArray& body)
{
    return "{\"selectors\": \"" + fixturePath(QStringLiteral("sim/selectors.json")).toUtf8() + "\", " + body
        + "}";
}

TEST(SimScenario, BuildsTheApplicationsInOrderWithFrontAndFaults)
{
    // The expectations below mirror zoom-basic.json: the order of applications, the tags and the
    // faults. A change to that file has to be matched here.
    const auto loaded = sim::loadScenario(fixturePath(QStringLiteral("sim/zoom-basic.json")));
    ASSERT_TRUE(loaded.desktop) << loaded.error.toStdString();
    // The cast gives access to world() and element(), and relies on loadScenario building a
    // SimDesktop.
    auto& desktop = static_cast<sim::SimDesktop&>(*loaded.desktop);
    QStringList bundles;
    for (const auto& app : desktop.workspace().runningApplications())
        bundles << app.bundleId;
    EXPECT_EQ(bundles,
        (QStringList { QStringLiteral("com.apple.Notes"), QStringLiteral("us.zoom.xos"),
            platform::streamDeckHost::applicationID() }));
    EXPECT_EQ(desktop.workspace().frontmostApplication()->bundleId, QStringLiteral("com.apple.Notes"));
    const auto send = desktop.world().byTag(QStringLiteral("zoom.sendButton"));
    ASSERT_TRUE(send);
    EXPECT_EQ(
        ax::performAction(desktop.element(*send), QStringLiteral("AXPress")), ax::Error::cannotComplete);
    const auto composer = desktop.element(*desktop.world().byTag(QStringLiteral("zoom.composer")));
    // The fault belongs to one attribute and not to the element: AXValue fails while AXRole of the
    // same composer still answers.
    EXPECT_EQ(ax::copyAttributeValue(composer, QStringLiteral("AXValue")).error, ax::Error::cannotComplete);
    EXPECT_EQ(ax::copyAttributeValue(composer, QStringLiteral("AXRole")).error, ax::Error::success);
    // Read from the node itself, because the composer's AXValue cannot be read back and the effect
    // of this fault would not be visible through accessibility.
    EXPECT_EQ(desktop.world().node(*desktop.world().byTag(QStringLiteral("zoom.composer")))->faults.valueSet,
        sim::Faults::ValueSet::altered);
    // first() is Notes and last() further down is the Stream Deck host, going by the order checked
    // above.
    const auto notes = desktop.workspace().runningApplications().first();
    EXPECT_EQ(
        ax::copyAttributeValue(desktop.accessibility()->application(notes.pid), QStringLiteral("AXWindows"))
            .error,
        ax::Error::cannotComplete);

    // A Stream Deck that never quits stays running after the request.
    const auto deck = desktop.workspace().runningApplications().last();
    EXPECT_TRUE(desktop.workspace().terminate(deck.pid));
    desktop.clock().sleepFor(30);
    EXPECT_EQ(desktop.workspace().runningApplications().size(), 3);
}

TEST(SimScenario, ABadScenarioGivesAClearErrorNamingTheFileAndTheProblem)
{
    const QString home = larkspan::testing::currentHome().path();
    // A plain file where a folder is needed: no folder can be created under it, so a transcript
    // path below it has to be refused. The last case instead gives the home folder itself as the
    // transcript, which exists but cannot be opened for writing.
    QFile plainFile(home + "/plain-file");
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    const QString underAFile = home + "/plain-file/transcript.txt";
    struct Case {
        QByteArray json;
        // Only a fragment of the message. The fixed opening with the file's path is checked
        // separately in the loop.
        QString problem;
    };
    // Cases about later parts of a scenario go through withSelectors, so a missing selectors entry
    // cannot be the reason for the refusal. Some fragments stop before the permitted values, as in
    // "applications[0].kind must be", so a new kind would not break the test. Indexes in the
    // messages count from zero.
    const std::vector<Case> cases {
        { "{\"applications\": [", "it is not valid JSON" },
        { "[1, 2]", "its top level is not an object" },
        { withSelectors("\"aplications\": []"), "unknown key \"aplications\"" },
        { withSelectors("\"applications\": {}"), "\"applications\" must be a list" },
        { withSelectors("\"applications\": [{\"kind\": \"skype\"}]"), "applications[0].kind must be" },
        { withSelectors("\"applications\": [{\"kind\": \"zoom\", \"chatOpenDelay\": \"soon\"}]"),
            "applications[0].chatOpenDelay must be a number of seconds" },
        { withSelectors("\"applications\": [{\"kind\": \"zoom\", \"chatOpn\": true}]"),
            "applications[0] has an unknown key \"chatOpn\"" },
        { withSelectors("\"applications\": [{\"kind\": \"meet\", \"pasteWorks\": 1}]"),
            "applications[0].pasteWorks must be true or false" },
        { withSelectors("\"applications\": [{\"kind\": \"zoom\", \"audioTileTab\": \"middle\"}]"),
            "applications[0].audioTileTab must be one of" },
        { withSelectors(
              "\"applications\": [{\"kind\": \"zoom\"}], \"faults\": [{\"element\": \"zoom.nothing\"}]"),
            "faults[0] names the element \"zoom.nothing\"" },
        { withSelectors("\"applications\": [{\"kind\": \"zoom\"}], \"faults\": [{\"element\": "
                        "\"zoom.composer\", \"wobble\": 1}]"),
            "faults[0] has an unknown fault \"wobble\"" },
        { withSelectors("\"front\": \"com.example.none\""), "\"front\" names \"com.example.none\"" },
        { "{\"selectors\": \"missing-selectors.json\"}", "missing-selectors.json cannot be read" },
        // A transcript nothing could be written to: every send would report success for nothing.
        { withSelectors("\"transcript\": \"" + underAFile.toUtf8() + "\""),
            "its transcript file " + underAFile + " cannot be written (its folder cannot be created)" },
        { withSelectors("\"transcript\": \"" + home.toUtf8() + "\""),
            "its transcript file " + home + " cannot be written (Is a directory)" },
    };
    for (const auto& c : cases) {
        const QString path = writeScenario(QStringLiteral("bad.json"), c.json);
        const auto loaded = sim::loadScenario(path);
        EXPECT_FALSE(loaded.desktop) << c.json.constData();
        // The path in the message must be the one passed in, so that a user can tell which file to
        // correct.
        EXPECT_TRUE(
            loaded.error.startsWith(QStringLiteral("The scenario file %1 cannot be used: ").arg(path)))
            << loaded.error.toStdString();
        EXPECT_TRUE(loaded.error.contains(c.problem)) << loaded.error.toStdString();
    }
    const auto missing = sim::loadScenario(QStringLiteral("/nonexistent/scenario.json"));
    EXPECT_FALSE(missing.desktop);
    EXPECT_TRUE(missing.error.contains(
        QStringLiteral("/nonexistent/scenario.json cannot be used: it cannot be read")))
        << missing.error.toStdString();
}

TEST(SimScenario, TheEnvironmentChoosesTheDesktop)
{
    // Names the folder holding the test selectors.json and not the file itself, and is set before
    // the first scenario is loaded.
    qputenv("LARKSPAN_RESOURCES",
        QFileInfo(fixturePath(QStringLiteral("sim/selectors.json"))).absolutePath().toUtf8());
    // The source folder is a string literal joined on at compile time, so these are the demo
    // scenarios from the source tree. The test fails if either of them stops loading.
    const QString demo = QStringLiteral(LARKSPAN_SOURCE_DIR "/resources/scenarios/demo-zoom.json");

    struct Case {
        QString setting;
        QString kind; // empty: refused
        QString problem;
    };
    // An empty setting is no error: it selects the unavailable desktop. A bare "sim:" and an
    // unknown word are refused, each with its own message.
    const std::vector<Case> cases {
        { QString(), QStringLiteral("unavailable"), {} },
        { QStringLiteral("sim:") + demo, QStringLiteral("sim"), {} },
        { QStringLiteral("sim:") + QStringLiteral(LARKSPAN_SOURCE_DIR "/resources/scenarios/demo-meet.json"),
            QStringLiteral("sim"), {} },
        { QStringLiteral("sim:"), {}, QStringLiteral("names no scenario file") },
        { QStringLiteral("real"), {}, QStringLiteral("must be empty, \"atspi\", or \"sim:\"") },
        { QStringLiteral("sim:/nonexistent.json"), {}, QStringLiteral("/nonexistent.json cannot be used") },
    };
    for (const auto& c : cases) {
        const auto choice = platform::chooseDesktop(c.setting);
        // An empty kind marks a refused setting, which must give no desktop and an error
        // containing the problem.
        if (c.kind.isEmpty()) {
            EXPECT_FALSE(choice.desktop) << c.setting.toStdString();
            EXPECT_TRUE(choice.error.contains(c.problem)) << choice.error.toStdString();
        } else {
            ASSERT_TRUE(choice.desktop) << choice.error.toStdString();
            EXPECT_EQ(choice.desktop->kind(), c.kind);
        }
    }

    qputenv("LARKSPAN_DESKTOP", "sim:/nonexistent.json");
    // Remembers the desktop installed so far, so that the refused choice can be shown to leave it
    // in place.
    const auto before = platform::currentDesktop();
    EXPECT_FALSE(platform::installDesktopFromEnvironment().desktop);
    EXPECT_EQ(platform::currentDesktop(), before) << "a refused choice installs nothing";
    qputenv("LARKSPAN_DESKTOP", ("sim:" + demo).toUtf8());
    EXPECT_TRUE(platform::installDesktopFromEnvironment().desktop);
    EXPECT_EQ(platform::desktop().kind(), QStringLiteral("sim"));
    // The installed desktop and the environment belong to the whole process, so both are put back,
    // or later tests would run against the demo.
    platform::installDesktop(nullptr);
    qunsetenv("LARKSPAN_DESKTOP");
    qunsetenv("LARKSPAN_RESOURCES");
}

TEST(SimScenario, TheUnavailableDesktopIsTrustedWithNoMeetingApplication)
{
    platform::installDesktop(platform::makeUnavailableDesktop());
    auto& desktop = platform::desktop();
    EXPECT_TRUE(ax::isProcessTrusted());
    EXPECT_TRUE(desktop.workspace().runningApplications().isEmpty());
    EXPECT_FALSE(desktop.workspace().frontmostApplication());
    EXPECT_EQ(ax::setMessagingTimeout(ax::systemWide(), 5.0), ax::Error::success);
    // No process exists on this desktop, so the pid is arbitrary. Reads and key events fail, while
    // setting a time-out still succeeds.
    EXPECT_FALSE(ax::copyAttributeValue(ax::application(1234), QStringLiteral("AXWindows")).ok());
    EXPECT_FALSE(desktop.events().postKey(platform::keys::returnKey, true, {}, {}));
    // The list is there but empty. That differs from an absent list, which stands for one that
    // cannot be read.
    EXPECT_TRUE(desktop.windowList().onScreenWindows()->isEmpty());
    platform::installDesktop(nullptr);
}

TEST(SimScenario, PostedMessagesLandInTheTranscriptFileOneLineEach)
{
    const QString transcript
        = QDir(larkspan::testing::currentHome().path()).filePath(QStringLiteral("out/transcript.txt"));
    QDir().mkpath(QFileInfo(transcript).absolutePath());
    // chatOpen starts with the chat open, so the composer and the send button can be fetched by
    // tag straight after loading.
    const QString path = writeScenario(QStringLiteral("t.json"),
        withSelectors("\"transcript\": \"" + transcript.toUtf8()
            + "\", \"applications\": [{\"kind\": \"zoom\", \"chatOpen\": true}]"));
    const auto loaded = sim::loadScenario(path);
    ASSERT_TRUE(loaded.desktop) << loaded.error.toStdString();
    auto& desktop = static_cast<sim::SimDesktop&>(*loaded.desktop);
    const auto composer = desktop.element(*desktop.world().byTag(QStringLiteral("zoom.composer")));
    const auto send = desktop.element(*desktop.world().byTag(QStringLiteral("zoom.sendButton")));
    for (const QString& text : { QStringLiteral("Welcome!"), QStringLiteral("Two\nlines") }) {
        // Setting AXValue replaces the whole text, so the second message does not carry the first
        // along with it.
        ax::setAttributeValue(composer, QStringLiteral("AXValue"), ax::Value(text));
        ax::performAction(send, QStringLiteral("AXPress"));
    }
    QFile file(transcript);
    // The desktop is still alive here, so the messages must already have reached the file and not
    // wait for its destruction.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The line break inside the second message is written as a backslash and an n, and a real line
    // break ends each message. Two messages therefore give two lines and not three.
    EXPECT_EQ(file.readAll(), QByteArray("Welcome!\nTwo\\nlines\n"));
}

} // namespace
