// What a send must leave to the host on a real X11 desktop with a real Chromium: the line they had
// half-typed in the chat box, a minimised call window brought back, a sentence naming what is in
// the way of the call, and their own typing in another window kept from the browser and delivered
// to their window.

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

const QString sent = QStringLiteral("Sent to Google Meet chat");

QString xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// The browser's windows the window manager shows (minimised ones are not mapped), those whose
// title matches `name` when given.
QStringList shownBrowserWindows(const QString& name = QStringLiteral("."))
{
    return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                       QString::number(browser().pid()), QStringLiteral("--name"), name })
        .split(u'\n', Qt::SkipEmptyParts);
}

struct HostWindow {
    QProcess process;
    ax::Element window;
    ax::Element field;
};

// The Qt probe's line edit, where the host types in these tests.
bool startHostWindow(HostWindow& host)
{
    QProcessEnvironment environment = currentHome().environment();
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    host.process.setProcessEnvironment(environment);
    host.process.start(binaryPath(QStringLiteral("desktop_qt_probe")), {});
    if (!host.process.waitForReadyRead(20000))
        return false;
    host.window = windowTitled(ax::ProcessId(host.process.processId()), QStringLiteral("Mapping probe"));
    host.field = host.window ? findUnder(host.window, 6, isTextField) : ax::Element();
    return bool(host.field);
}

} // namespace

TEST(HostsWork, AHalfTypedLineIsBackInTheBoxUnsentAfterAPresetPosts)
{
    ASSERT_TRUE(browser().ensureRunning());
    MeetEngine engine(SelectorStore::load(), realDesktop());
    const ax::Element box = chatBox(engine, waitFor);
    ASSERT_FALSE(box.isNull());
    // Typed as the host types, with keys: characters no keymap holds, and trailing spaces.
    const QString draft = QStringLiteral("Half-typed reply — café ✓ 日本語  ");
    hostWorksIn(engine.meetWindow(), box);
    ASSERT_TRUE(engine.typeText(draft));
    ASSERT_TRUE(waitFor(5, [&] { return valueOf(box) == draft; })) << valueOf(box).toStdString();

    const QString text = QStringLiteral("Ten-minute break — back at :40");
    writeOnePreset(QStringLiteral("break"), QStringLiteral("Break"), text);
    QProcess cli;
    QProcessEnvironment environment = currentHome().environment();
    environment.remove(QStringLiteral("LARKSPAN_DESKTOP"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    cli.setProcessEnvironment(environment);
    cli.start(binaryPath(QStringLiteral("larkspan")), { QStringLiteral("send"), QStringLiteral("break") });
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.readAllStandardOutput(), sent.toUtf8() + '\n') << cli.readAllStandardError().toStdString();
    EXPECT_TRUE(waitFor(3, [&] { return pageServer().posted().contains(text); }));
    EXPECT_EQ(valueOf(box), draft);
    EXPECT_FALSE(pageServer().posted().contains(draft));

    // Left for the next test as a host would clear it: the box empty.
    hostWorksIn(engine.meetWindow(), box);
    ax::setAttributeValue(box, QStringLiteral("AXValue"), ax::Value(QString()));
}

TEST(HostsWork, AMinimisedCallWindowIsRestoredAndTheSendPosts)
{
    // A browser of one window, the call's.
    ASSERT_TRUE(browser().start(true));
    ASSERT_TRUE(browser().ensureRunning());
    const QString call = QStringLiteral("Meet - abc-defg-hij");
    const QStringList shown = shownBrowserWindows(call);
    ASSERT_EQ(shown.size(), 1);
    xdotool({ QStringLiteral("windowminimize"), QStringLiteral("--sync"), shown.front() });
    ASSERT_TRUE(waitFor(5, [&] { return shownBrowserWindows(call).isEmpty(); }));

    MeetEngine engine(SelectorStore::load(), realDesktop());
    const QString text = QStringLiteral("Posted from a minimised window");
    const EngineResult result = engine.send(text, {}, false);
    EXPECT_EQ(result.message, sent);
    EXPECT_TRUE(waitFor(3, [&] { return pageServer().posted().contains(text); }));
    EXPECT_EQ(shownBrowserWindows(call), shown);
}

TEST(HostsWork, ADialogOnThePageAndABackgroundTabAreNamed)
{
    ASSERT_TRUE(browser().ensureRunning());
    const qsizetype postedBefore = pageServer().posted().size();
    {
        MeetEngine engine(SelectorStore::load(), realDesktop());
        ASSERT_TRUE(engine.connect());
        const ax::Element notice = findUnder(engine.meetWindow(), 20,
            [](const ax::Element& e) { return ZoomEngine::titleOf(e) == u"Show a notice"; });
        ASSERT_FALSE(notice.isNull());
        ax::performAction(notice, QStringLiteral("AXPress"));
        ASSERT_TRUE(waitFor(10, [&] { return engine.dialogOver(engine.meetWindow()); }));
        EXPECT_EQ(engine.send(QStringLiteral("Blocked by a dialog"), {}, false).message,
            QStringLiteral("A dialog is open on the Meet page — close it, then try again"));
    }
    // A new tab of the same browser comes in front of the call's.
    ASSERT_TRUE(browser().start(true));
    QProcess opener;
    opener.start(QStringLiteral("chromium"),
        { QStringLiteral("--no-sandbox"),
            QStringLiteral("--user-data-dir=") + currentHome().path() + QStringLiteral("/chromium"),
            pageServer().url() + QStringLiteral("#draft") });
    ASSERT_TRUE(opener.waitForFinished(20000));
    ASSERT_FALSE(windowTitled(ax::ProcessId(browser().pid()), QStringLiteral("Draft notes")).isNull());
    MeetEngine engine(SelectorStore::load(), realDesktop());
    const QString tab = QStringLiteral("The Meet tab is not the front tab of its window — bring it forward");
    EXPECT_EQ(engine.send(QStringLiteral("Blocked by a tab"), {}, false).message, tab);
    const QString report = MeetEngine(SelectorStore::load(), realDesktop()).diagnose();
    EXPECT_TRUE(report.contains(QStringLiteral("in the way: ") + tab)) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("[Draft notes"))) << report.toStdString();
    EXPECT_EQ(pageServer().posted().size(), postedBefore);
    browser().kill();
}

// The host keeps typing in their own window, a key every 40 ms or every 110 ms, while sends run.
// Their keys are held from the browser while it has the keyboard and typed into their window once
// it has it back: every letter arrives there, in order; none reaches the chat box or, with the
// send's Ctrl, the browser's shortcuts (a new window, the address bar, a closed tab); every
// message posts exactly.
TEST(HostsWork, TheHostTypingElsewhereDuringSendsNeverReachesTheBrowsersShortcutsOrTheChat)
{
    ASSERT_TRUE(browser().ensureRunning());
    HostWindow host;
    ASSERT_TRUE(startHostWindow(host));
    MeetEngine setup(SelectorStore::load(), realDesktop());
    const ax::Element box = chatBox(setup, waitFor);
    ASSERT_FALSE(box.isNull());
    const ax::Element addressBar = findUnder(setup.meetWindow(), 20,
        [](const ax::Element& e) { return isTextField(e) && ZoomEngine::titleOf(e).contains(u"Address"); });
    ASSERT_FALSE(addressBar.isNull());
    const QString address = valueOf(addressBar);
    const QStringList windows = shownBrowserWindows();
    const int loads = pageServer().pageLoads();
    const qsizetype postedBefore = pageServer().posted().size();

    int posted[2] = {};
    QStringList texts;
    for (int round = 0; round < 10; ++round) {
        const int every = round % 2 == 0 ? 40 : 110;
        hostWorksIn(host.window, host.field);
        // n, w, l and t with Ctrl would open a window, close the tab, enter the address bar or open
        // a tab. Each key is held for half the time between two, as fingers do; the typing lasts
        // about four seconds, longer than a send.
        const int count = 4000 / every;
        QStringList keys;
        QString typing;
        const QString half = QString::number(every / 2000.0);
        for (int i = 0; i < count; ++i) {
            const QString key = QStringLiteral("nwlt").mid(i % 4, 1);
            typing += key;
            keys << QStringLiteral("keydown") << key << QStringLiteral("sleep") << half
                 << QStringLiteral("keyup") << key << QStringLiteral("sleep") << half;
        }
        const QString before = valueOf(host.field);
        QProcess typist;
        typist.start(QStringLiteral("xdotool"), keys);
        ASSERT_TRUE(typist.waitForStarted(5000));
        // The send starts while the host is typing: their letters arrive in their window.
        ASSERT_TRUE(waitFor(10, [&] { return valueOf(host.field).size() > before.size() + 3; }));
        const QString text = QStringLiteral("Round %1, the host typing every %2 ms").arg(round).arg(every);
        texts << text;
        MeetEngine engine(SelectorStore::load(), realDesktop());
        const EngineResult result = engine.send(text, {}, false);
        ASSERT_TRUE(typist.waitForFinished(20000));

        SCOPED_TRACE("round " + std::to_string(round) + ": " + result.message.toStdString());
        EXPECT_TRUE(result.ok);
        if (result.ok && waitFor(3, [&] { return pageServer().posted().contains(text); }))
            ++posted[round % 2];
        EXPECT_TRUE(waitFor(3, [&] { return valueOf(host.field) == before + typing; }))
            << "the host's window holds " << valueOf(host.field).mid(before.size()).toStdString();
        EXPECT_EQ(valueOf(box), QString());
        for (const QString& message : pageServer().posted().mid(postedBefore))
            EXPECT_TRUE(texts.contains(message)) << "posted: " << message.toStdString();
        EXPECT_EQ(shownBrowserWindows(), windows);
        EXPECT_EQ(valueOf(addressBar), address);
        EXPECT_EQ(pageServer().pageLoads(), loads);
        ASSERT_TRUE(setup.connect() && setup.meetWindow()) << "the call's tab is no longer in front";
        // Whatever reached the box is cleared as the host would, by its keys.
        if (!valueOf(box).isEmpty()) {
            hostWorksIn(setup.meetWindow(), box);
            xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace") });
        }
    }
    for (int i = 0; i < 2; ++i)
        std::printf("[measured] the host typing every %d ms in another window: %d of 5 posted\n",
            i == 0 ? 40 : 110, posted[i]);
    host.process.closeWriteChannel();
    host.process.waitForFinished(10000);
}

} // namespace larkspan::testing
