// A host's real conditions: the call in one window of a Chromium that has a second window holding
// the host's draft, and something else in front when a send starts (that other window, or another
// program with text of its own). Every send either posts or stops with its failure sentence, and
// no key or click ever lands outside the call's window: both drafts stay as the host left them.

#include "desktop_session.h"
#include "meeting/meet_engine.h"
#include "meeting/selector_store.h"
#include "meeting/zoom_engine.h"
#include "temp_home.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <QProcess>

namespace larkspan::testing {

namespace {

constexpr int rounds = 10;

const QString draftText = QStringLiteral("Half-written reply to Sam, do not lose");
const QString otherText = QStringLiteral("git commit -m 'work in progress'");

// The sentences a send may stop with when the call's window cannot be brought forward safely.
const QStringList safeFailures { QStringLiteral("Could not focus the Meet chat box"),
    QStringLiteral("Could not click Meet's chat button"),
    QStringLiteral("Message could not be placed in the Meet chat box — nothing sent") };

struct Tally {
    int posted = 0;
    int stopped = 0;
};

// One send from the state the host left; the message posts or the send stops with a sentence.
void sendOnce(Tally& tally, int round, const QString& where)
{
    MeetEngine engine(SelectorStore::load(), realDesktop());
    // Every other round starts with the chat panel closed, so the send has to click it open.
    if (round % 2 == 1) {
        if (const ax::Element window = engine.connect() ? engine.meetWindow() : ax::Element()) {
            if (engine.composer(window))
                ax::performAction(engine.chatToggle(window), QStringLiteral("AXPress"));
        }
    }
    const QString text = QStringLiteral("Round %1 with %2 in front").arg(round).arg(where);
    const EngineResult result = engine.send(text, {}, false);
    if (result.ok) {
        ++tally.posted;
        EXPECT_TRUE(waitFor(3, [&] { return pageServer().posted().contains(text); })) << text.toStdString();
    } else {
        ++tally.stopped;
        EXPECT_TRUE(safeFailures.contains(result.message)) << result.message.toStdString();
        EXPECT_FALSE(pageServer().posted().contains(text));
    }
}

} // namespace

TEST(TwoBrowserWindows, TheDraftInTheOtherWindowAndInAnotherProgramIsNeverTouched)
{
    ASSERT_TRUE(browser().ensureRunning());
    const auto pid = ax::ProcessId(browser().pid());

    // A second window of the same browser, with the host's draft in a text box.
    QProcess opener;
    opener.start(QStringLiteral("chromium"),
        { QStringLiteral("--no-sandbox"),
            QStringLiteral("--user-data-dir=") + currentHome().path() + QStringLiteral("/chromium"),
            QStringLiteral("--new-window"), pageServer().url() + QStringLiteral("#draft") });
    ASSERT_TRUE(opener.waitForFinished(20000));
    const ax::Element draftWindow = windowTitled(pid, QStringLiteral("Draft notes"));
    ASSERT_FALSE(draftWindow.isNull());
    ax::Element draft;
    auto isNotes = [](const ax::Element& e) { return isTextField(e) && ZoomEngine::titleOf(e) == u"Notes"; };
    ASSERT_TRUE(waitFor(20, [&] { return !(draft = findUnder(draftWindow, 20, isNotes)).isNull(); }));
    // The page's box takes text only from the keyboard, as the host typed it.
    hostWorksIn(draftWindow, draft);
    ASSERT_TRUE(MeetEngine(SelectorStore::load(), realDesktop()).typeText(draftText));
    ASSERT_TRUE(waitFor(5, [&] { return valueOf(draft) == draftText; })) << valueOf(draft).toStdString();

    // Another program in front, with text of its own: the Qt probe's line edit stands in for the
    // host's terminal.
    QProcess other;
    QProcessEnvironment environment = currentHome().environment();
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    other.setProcessEnvironment(environment);
    other.start(binaryPath(QStringLiteral("desktop_qt_probe")), {});
    ASSERT_TRUE(other.waitForReadyRead(20000));
    const ax::Element otherWindow
        = windowTitled(ax::ProcessId(other.processId()), QStringLiteral("Mapping probe"));
    ASSERT_FALSE(otherWindow.isNull());
    const ax::Element otherField = findUnder(otherWindow, 6, isTextField);
    ASSERT_FALSE(otherField.isNull());
    ASSERT_EQ(ax::setAttributeValue(otherField, QStringLiteral("AXValue"), ax::Value(otherText)),
        ax::Error::success);

    Tally sameBrowser;
    for (int round = 0; round < rounds; ++round) {
        hostWorksIn(draftWindow, draft);
        sendOnce(sameBrowser, round, QStringLiteral("the draft window"));
        ASSERT_EQ(valueOf(draft), draftText) << "round " << round;
    }
    Tally otherProgram;
    for (int round = 0; round < rounds; ++round) {
        hostWorksIn(otherWindow, otherField);
        sendOnce(otherProgram, round, QStringLiteral("another program"));
        ASSERT_EQ(valueOf(otherField), otherText) << "round " << round;
        ASSERT_EQ(valueOf(draft), draftText) << "round " << round;
    }
    std::printf("[measured] two windows: %d posted, %d stopped with the other window in front; "
                "%d posted, %d stopped with another program in front\n",
        sameBrowser.posted, sameBrowser.stopped, otherProgram.posted, otherProgram.stopped);
    // Stopping is safe, but a send that never gets through would prove nothing.
    EXPECT_GT(sameBrowser.posted, 0);
    EXPECT_GT(otherProgram.posted, 0);

    other.closeWriteChannel();
    other.waitForFinished(10000);
}

} // namespace larkspan::testing
