// The host typing as people type (words, Return, capitals with Shift) while sends run on a real
// X11 desktop with a real Chromium: in a second window of the call's own browser, in a terminal,
// and in the call's chat box. The browser stays alive, every message posts exactly, and every
// letter arrives where it was typed, or the send's sentence says what was lost.

#include "desktop_session.h"
#include "host_windows.h"
#include "meeting/meet_engine.h"
#include "meeting/selector_store.h"
#include "meeting/zoom_engine.h"
#include "platform/pasteboard.h"
#include "temp_home.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <thread>
#include <xcb/xcb.h>

namespace larkspan::testing {

namespace {

constexpr int rounds = 10;

// What the host types in one round, a key every 60 ms: words, capitals with Shift and, where
// `withReturn`, a Return. With `pauseSeconds`, they stop for that long between two phrases, as
// people do; without, they keep on through the whole send.
struct Typing {
    QString first;
    QString second;
    double pauseSeconds = 0;
    QString all() const { return first + second; }
};

Typing hostsTyping(int round, bool withReturn, double pauseSeconds)
{
    return { QStringLiteral("Round %1 Notes From The Workshop").arg(round) + (withReturn ? u'\n' : u' '),
        QStringLiteral("Ask Sam About Slides "), pauseSeconds };
}

// The keys of one character, as a person presses them: each held for 30 ms, Shift around a
// capital.
QStringList keysOf(QChar c)
{
    const QString sleep = QStringLiteral("sleep");
    const QString held = QStringLiteral("0.03");
    QString name = c == u' ' ? QStringLiteral("space")
        : c == u'\n'         ? QStringLiteral("Return")
                             : QString(c.toLower());
    QStringList keys { QStringLiteral("keydown"), name, sleep, held, QStringLiteral("keyup"), name, sleep,
        held };
    if (c.isUpper())
        keys = QStringList { QStringLiteral("keydown"), QStringLiteral("shift"), sleep, held } + keys
            + QStringList { QStringLiteral("keyup"), QStringLiteral("shift"), sleep, held };
    return keys;
}

// Types as the host would on their own keyboard, into whatever has the keyboard.
std::unique_ptr<QProcess> startTyping(const Typing& typing)
{
    QStringList arguments;
    for (const QChar c : typing.first)
        arguments << keysOf(c);
    if (typing.pauseSeconds > 0)
        arguments << QStringLiteral("sleep") << QString::number(typing.pauseSeconds);
    for (const QChar c : typing.second)
        arguments << keysOf(c);
    auto typist = std::make_unique<QProcess>();
    typist->start(QStringLiteral("xdotool"), arguments);
    typist->waitForStarted(5000);
    return typist;
}

// How many characters the sentence says the host lost to the chat box.
qsizetype strayCharacters(const QString& sentence)
{
    if (sentence.contains(QStringLiteral("; a character you typed while the send had the keyboard")))
        return 1;
    static const QRegularExpression many(
        QStringLiteral("; (\\d+) characters you typed while the send had the keyboard"));
    const auto match = many.match(sentence);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

} // namespace

// The call's browser has a second window, the host's notes, where they type through ten sends,
// the send starting a few letters before a pause of theirs: the keys they type while it has the
// keyboard are held and follow into the notes, every one, and none reaches the call's window.
TEST(HostsKeys, TypingInTheCallsOwnBrowsersOtherWindowNeverPutsTheBrowserAtRisk)
{
    ASSERT_TRUE(browser().start(true));
    ASSERT_TRUE(browser().ensureRunning());
    MeetEngine setup(SelectorStore::load(), realDesktop());
    const ax::Element box = chatBox(setup, waitFor);
    ASSERT_FALSE(box.isNull());
    ax::Element notes;
    const ax::Element notesWindow = openNotesWindow(notes);
    ASSERT_FALSE(notes.isNull());
    const qsizetype postedBefore = pageServer().posted().size();

    QStringList texts;
    qsizetype lost = 0;
    for (int round = 0; round < rounds; ++round) {
        hostWorksIn(notesWindow, notes);
        const QString before = valueOf(notes);
        const Typing typing = hostsTyping(round, true, 3.0);
        auto typist = startTyping(typing);
        // The send starts a few letters before the host's pause: it waits at most a few seconds for
        // a pause, and a busy machine types the whole first part slower than that.
        ASSERT_TRUE(
            waitFor(10, [&] { return valueOf(notes).size() >= before.size() + typing.first.size() - 6; }));
        const QString text = QStringLiteral("Round %1 while the host takes notes in the browser").arg(round);
        texts << text;
        const EngineResult result = MeetEngine(SelectorStore::load(), realDesktop()).send(text, {}, false);
        ASSERT_TRUE(typist->waitForFinished(20000));
        SCOPED_TRACE("round " + std::to_string(round) + ": " + result.message.toStdString());
        // A browser that dies takes the call with it, a moment after the send.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(browser().running()) << "the browser died";
        EXPECT_TRUE(result.ok);
        EXPECT_TRUE(waitFor(3, [&] { return pageServer().posted().mid(postedBefore) == texts; }));
        const qsizetype stray = strayCharacters(result.message);
        lost += stray;
        EXPECT_EQ(stray, 0);
        EXPECT_TRUE(waitFor(3, [&] { return valueOf(notes) == before + typing.all(); }))
            << "the notes hold " << valueOf(notes).mid(before.size()).toStdString();
        EXPECT_EQ(valueOf(box), QString());
    }
    std::printf(
        "[measured] the host taking notes in the call's browser: %lld characters lost to the chat box "
        "over %d sends\n",
        static_cast<long long>(lost), rounds);
}

} // namespace larkspan::testing

namespace larkspan::testing {

// The host types steadily in a terminal through ten sends: their keys are held while the browser
// has the keyboard and typed into the terminal once it is back, every one in order. A modifier
// they held down as the send began still applies to what they typed before letting it go.
TEST(HostsKeys, TypingInATerminalArrivesThereWholeThroughTenSends)
{
    ASSERT_TRUE(browser().ensureRunning());
    MeetEngine setup(SelectorStore::load(), realDesktop());
    const ax::Element box = chatBox(setup, waitFor);
    ASSERT_FALSE(box.isNull());
    QTemporaryDir folder;
    Terminal terminal;
    ASSERT_TRUE(terminal.start(folder.path()));
    const qsizetype postedBefore = pageServer().posted().size();

    QStringList texts;
    QByteArray typedSoFar;
    for (int round = 0; round < rounds; ++round) {
        terminal.focus();
        ASSERT_TRUE(waitFor(5, [&] { return terminal.typed() == typedSoFar; }));
        const Typing typing = hostsTyping(round, true, 0);
        auto typist = startTyping(typing);
        ASSERT_TRUE(waitFor(10, [&] { return terminal.typed().size() > typedSoFar.size() + 3; }));
        const QString text = QStringLiteral("Round %1 while the host types in a terminal").arg(round);
        texts << text;
        const EngineResult result = MeetEngine(SelectorStore::load(), realDesktop()).send(text, {}, false);
        ASSERT_TRUE(typist->waitForFinished(20000));
        SCOPED_TRACE("round " + std::to_string(round) + ": " + result.message.toStdString());
        EXPECT_TRUE(result.ok);
        EXPECT_TRUE(waitFor(3, [&] { return pageServer().posted().mid(postedBefore) == texts; }));
        typedSoFar += typing.all().toUtf8();
        EXPECT_TRUE(waitFor(3, [&] { return terminal.typed() == typedSoFar; }))
            << "the terminal got "
            << terminal.typed().mid(typedSoFar.size() - typing.all().size()).toStdString();
        typedSoFar = terminal.typed();
        EXPECT_EQ(valueOf(box), QString());
    }

    // Shift, then Ctrl, held down as the send begins; the letters come while the keyboard is held,
    // the modifier is let go before the hold ends.
    struct Held {
        QString modifier;
        QStringList keys;
        QByteArray arrives;
    };
    for (const Held& held : { Held { QStringLiteral("shift"),
                                  { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }, "ABC" },
             Held { QStringLiteral("ctrl"), { QStringLiteral("t") }, "\x14" } }) {
        SCOPED_TRACE(held.modifier.toStdString());
        terminal.focus();
        const QByteArray before = terminal.typed();
        QStringList arguments { QStringLiteral("keydown"), held.modifier, QStringLiteral("sleep"),
            QStringLiteral("1.5") };
        for (const QString& key : held.keys)
            arguments << QStringLiteral("key") << key << QStringLiteral("sleep") << QStringLiteral("0.05");
        arguments << QStringLiteral("keyup") << held.modifier;
        QProcess typist;
        typist.start(QStringLiteral("xdotool"), arguments);
        ASSERT_TRUE(typist.waitForStarted(5000));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const QString text = QStringLiteral("Sent while the host held %1").arg(held.modifier);
        EXPECT_TRUE(MeetEngine(SelectorStore::load(), realDesktop()).send(text, {}, false).ok);
        ASSERT_TRUE(typist.waitForFinished(20000));
        EXPECT_TRUE(waitFor(3, [&] { return terminal.typed() == before + held.arrives; }))
            << "the terminal got " << terminal.typed().mid(before.size()).toHex().toStdString();
    }
}

} // namespace larkspan::testing

namespace larkspan::testing {

namespace {

// Another program holding the keyboard for a while, as a password prompt or a virtual machine's
// viewer does, counting every key that reaches it.
class KeyboardHolder {
public:
    explicit KeyboardHolder(double seconds)
    {
        connection_ = xcb_connect(nullptr, nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        auto* grab = xcb_grab_keyboard_reply(connection_,
            xcb_grab_keyboard(
                connection_, 0, root_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr);
        held_ = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(grab);
        thread_ = std::thread([this, seconds] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            while (!stopped_ && std::chrono::steady_clock::now() < until) {
                count();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
            std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
            count();
        });
    }
    ~KeyboardHolder()
    {
        if (thread_.joinable())
            thread_.join();
        xcb_disconnect(connection_);
    }
    bool held() const { return held_; }
    // Lets the keyboard go now, before its time is up.
    void stop() { stopped_ = true; }
    // Waits for the hold to end; answers how many keys reached the holder.
    int keysReceived()
    {
        if (thread_.joinable())
            thread_.join();
        return keys_;
    }

private:
    void count()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS)
                ++keys_;
            std::free(event);
        }
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    bool held_ = false;
    std::atomic<int> keys_ = 0;
    std::atomic<bool> stopped_ = false;
    std::thread thread_;
};

} // namespace

// Another program holds the keyboard as a send begins, for 1 second and for as long as the send
// takes. Not one key reaches it: a short hold is waited out and the message posts; a hold that
// outlasts the send's wait (however long a busy machine takes to get there) fails the send before
// anything is touched, and says why.
TEST(HostsKeys, AKeyboardAnotherProgramHoldsGetsNoKey)
{
    ASSERT_TRUE(browser().ensureRunning());
    MeetEngine setup(SelectorStore::load(), realDesktop());
    const ax::Element box = chatBox(setup, waitFor);
    ASSERT_FALSE(box.isNull());
    QTemporaryDir folder;
    Terminal terminal;
    ASSERT_TRUE(terminal.start(folder.path()));
    constexpr double untilTheSendAnswered = 60;
    for (const double seconds : { 1.0, untilTheSendAnswered }) {
        SCOPED_TRACE(std::to_string(seconds) + " s");
        terminal.focus();
        const qsizetype postedBefore = pageServer().posted().size();
        const QString text
            = QStringLiteral("Sent while another program held the keyboard for %1 s").arg(seconds);
        KeyboardHolder holder(seconds);
        ASSERT_TRUE(holder.held());
        const EngineResult result = MeetEngine(SelectorStore::load(), realDesktop()).send(text, {}, false);
        holder.stop();
        EXPECT_EQ(holder.keysReceived(), 0);
        if (seconds < 2) {
            EXPECT_EQ(result.message, QStringLiteral("Sent to Google Meet chat"));
            EXPECT_TRUE(
                waitFor(3, [&] { return pageServer().posted().mid(postedBefore) == QStringList { text }; }));
        } else {
            EXPECT_EQ(result,
                EngineResult::failure(ResultCode::sendFailed,
                    QStringLiteral("Another program is holding the keyboard — nothing sent")));
            EXPECT_EQ(pageServer().posted().size(), postedBefore);
            EXPECT_EQ(valueOf(box), QString());
        }
    }
}

} // namespace larkspan::testing

namespace larkspan::testing {

namespace {

// The processes keeping a clipboard for this build's command line on this test's display (another
// run of these tests on its own display may have one of its own meanwhile).
QStringList clipboardKeeperPids()
{
    const QString program = QFileInfo(binaryPath(QStringLiteral("larkspan"))).canonicalFilePath();
    const QByteArray ourDisplay = "DISPLAY=" + qgetenv("DISPLAY");
    QStringList found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!commandLine.open(QIODevice::ReadOnly)
            || commandLine.readAll() != QByteArray("larkspan\0keep-clipboard\0", 24))
            continue;
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environment.open(QIODevice::ReadOnly) || !environment.readAll().split('\0').contains(ourDisplay))
            continue;
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == program)
            found << pid;
    }
    return found;
}

int clipboardKeepers()
{
    return int(clipboardKeeperPids().size());
}

// What the process's descriptors point at, beyond the standard three.
QStringList openedBeyondTheStandardThree(const QString& pid)
{
    QStringList targets;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(folder).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.toInt() > 2)
            targets << QFile::symLinkTarget(folder + u'/' + fd);
    }
    return targets;
}

} // namespace

// A send from the command line borrows the clipboard for its paste and puts the host's copy
// back; that copy is still there once the command has exited, and the process keeping it leaves
// as soon as another program copies something.
TEST(HostsKeys, TheCommandLinesSendLeavesTheHostsClipboardAsItWas)
{
    ASSERT_TRUE(browser().ensureRunning());
    auto& clipboard = realDesktop()->pasteboard();
    const QString copied = QStringLiteral("The host's own copy — a link to the slides");
    ASSERT_TRUE(clipboard.setString(copied));
    ASSERT_EQ(clipboardKeepers(), 0);

    const QString text = QStringLiteral("Sent from the command line");
    writeOnePreset(QStringLiteral("cli"), QStringLiteral("Command line"), text);
    QProcessEnvironment environment = currentHome().environment();
    environment.remove(QStringLiteral("LARKSPAN_DESKTOP"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // One send after another, each taking the clipboard from the keeper the last one left: a
    // keeper that stayed once another program owned the clipboard would make two. After the
    // earlier checks' posts, the growing chat may push its box below the window meanwhile.
    for (int send = 0; send < 5; ++send) {
        QProcess cli;
        cli.setProcessEnvironment(environment);
        cli.start(binaryPath(QStringLiteral("larkspan")), { QStringLiteral("send"), QStringLiteral("cli") });
        ASSERT_TRUE(cli.waitForFinished(60000));
        ASSERT_EQ(cli.readAllStandardOutput(), QByteArray("Sent to Google Meet chat\n"))
            << send << ": " << cli.readAllStandardError().toStdString();
        EXPECT_TRUE(waitFor(3, [&] { return pageServer().posted().count(text) == send + 1; })) << send;
        EXPECT_EQ(clipboard.string(), copied) << send;
        // The keeper of the send before has left: another program (this send) took the clipboard.
        EXPECT_TRUE(waitFor(3, [] { return clipboardKeepers() == 1; })) << send << ": " << clipboardKeepers();
        // The keeper may outlive whatever ran the send by hours: it holds only its own connection
        // to the display and its event loop's descriptors, no file or pipe of the caller's.
        for (const QString& keeper : clipboardKeeperPids()) {
            const QStringList held = openedBeyondTheStandardThree(keeper);
            EXPECT_TRUE(std::all_of(held.begin(), held.end(),
                [](const QString& target) {
                    return target.contains(QLatin1String("socket:"))
                        || target.contains(QLatin1String("anon_inode:"));
                }))
                << send << ": " << held.join(u' ').toStdString();
        }
    }
    EXPECT_EQ(clipboardKeepers(), 1);
    // Another copy of the host's: the keeper has nothing left to keep.
    ASSERT_TRUE(clipboard.setString(QStringLiteral("Copied later")));
    EXPECT_TRUE(waitFor(3, [] { return clipboardKeepers() == 0; }));
    EXPECT_EQ(clipboard.string(), QStringLiteral("Copied later"));
}

} // namespace larkspan::testing

namespace larkspan::testing {

// Every post lengthens a chat that is no scrolling list of its own, and pushes its box further
// down the page: in a long enough call the box lies below the window's bottom edge, where no
// click may go. The send scrolls it into view, then clicks it, and the message posts.
TEST(HostsKeys, AChatBoxThePageScrolledOutOfItsWindowIsBroughtIntoView)
{
    ASSERT_TRUE(browser().start(true, QStringLiteral("messages=80")));
    MeetEngine setup(SelectorStore::load(), realDesktop());
    ASSERT_TRUE(waitFor(20, [&] { return setup.isAvailable(); }));
    const ax::Element box = chatBox(setup, waitFor);
    ASSERT_FALSE(box.isNull());
    // The page shows its top again, as after the host scrolled up to read the call's heading.
    const ax::Element heading = findUnder(setup.meetWindow(), 20,
        [](const ax::Element& e) { return ZoomEngine::titleOf(e) == u"abc-defg-hij"; });
    ASSERT_FALSE(heading.isNull());
    ASSERT_EQ(ax::performAction(heading, QStringLiteral("AXScrollToVisible")), ax::Error::success);
    auto boxBelowWindow = [&] {
        const auto frame = MeetEngine::frameOf(box);
        const auto window = MeetEngine::frameOf(setup.meetWindow());
        return frame && window && frame->center().y() > window->bottom() + 5;
    };
    ASSERT_TRUE(waitFor(3, boxBelowWindow));

    const QString text = QStringLiteral("Posted from a box that was out of view");
    const qsizetype postedBefore = pageServer().posted().size();
    const EngineResult result = MeetEngine(SelectorStore::load(), realDesktop()).send(text, {}, false);
    EXPECT_EQ(result.message, QStringLiteral("Sent to Google Meet chat"));
    EXPECT_TRUE(waitFor(3, [&] { return pageServer().posted().mid(postedBefore) == QStringList { text }; }));
    browser().kill();
}

} // namespace larkspan::testing

namespace larkspan::testing {

// The call's page raises an alert while the host works in a terminal: the send names the dialog,
// as it does with the browser in front, and posts nothing.
TEST(HostsKeys, AnAlertOnTheCallsPageIsNamedWithAnotherWindowInFront)
{
    ASSERT_TRUE(browser().start(true));
    ASSERT_TRUE(browser().ensureRunning());
    MeetEngine setup(SelectorStore::load(), realDesktop());
    ASSERT_FALSE(chatBox(setup, waitFor).isNull());
    QTemporaryDir folder;
    Terminal terminal;
    ASSERT_TRUE(terminal.start(folder.path()));
    const ax::Element notice = findUnder(setup.meetWindow(), 20,
        [](const ax::Element& e) { return ZoomEngine::titleOf(e) == u"Show a notice"; });
    ASSERT_FALSE(notice.isNull());
    // The browser is in front as the alert comes up; then the host goes to their terminal.
    ax::performAction(notice, QStringLiteral("AXPress"));
    ASSERT_TRUE(waitFor(10, [&] { return setup.dialogOver(setup.meetWindow()); }));
    const qsizetype postedBefore = pageServer().posted().size();

    for (const bool browserInFront : { true, false }) {
        SCOPED_TRACE(browserInFront ? "the browser in front" : "a terminal in front");
        if (!browserInFront)
            terminal.focus();
        const EngineResult result = MeetEngine(SelectorStore::load(), realDesktop())
                                        .send(QStringLiteral("Blocked by an alert"), {}, false);
        EXPECT_EQ(
            result.message, QStringLiteral("A dialog is open on the Meet page — close it, then try again"));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(pageServer().posted().size(), postedBefore);
        EXPECT_EQ(terminal.typed(), QByteArray());
    }
    browser().kill();
}

} // namespace larkspan::testing

namespace larkspan::testing {

// The host types in the call's own chat box through ten sends: a question of theirs they post with
// Return, then the start of a reply. Each send holds their keys, posts exactly and puts their reply
// back; what they type meanwhile follows in the box, none of it erased.
TEST(HostsKeys, TypingInTheCallsOwnChatBoxIsPutBackOrCounted)
{
    ASSERT_TRUE(browser().start(true));
    ASSERT_TRUE(browser().ensureRunning());
    MeetEngine setup(SelectorStore::load(), realDesktop());
    const ax::Element box = chatBox(setup, waitFor);
    ASSERT_FALSE(box.isNull());

    qsizetype lost = 0;
    double longest = 0;
    for (int round = 0; round < rounds; ++round) {
        hostWorksIn(setup.meetWindow(), box);
        // Left from the round before, cleared as the host would, by keys.
        xdotoolOut({ QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace") });
        ASSERT_TRUE(waitFor(3, [&] { return valueOf(box).isEmpty(); }));
        const qsizetype postedBefore = pageServer().posted().size();
        const QString question = QStringLiteral("Round %1 Question From Sam").arg(round);
        const Typing typing { question + QStringLiteral("\nDraft Reply "), QStringLiteral("Continues Here"),
            3.0 };
        auto typist = startTyping(typing);
        ASSERT_TRUE(waitFor(10, [&] { return pageServer().posted().size() > postedBefore; }));
        const QString text = QStringLiteral("Round %1 while the host types in the chat").arg(round);
        const auto start = std::chrono::steady_clock::now();
        const EngineResult result = MeetEngine(SelectorStore::load(), realDesktop()).send(text, {}, false);
        longest = std::max(longest, secondsSince(start));
        ASSERT_TRUE(typist->waitForFinished(20000));
        SCOPED_TRACE("round " + std::to_string(round) + ": " + result.message.toStdString());
        EXPECT_TRUE(browser().running());
        EXPECT_TRUE(result.ok);
        EXPECT_TRUE(waitFor(3, [&] {
            return pageServer().posted().mid(postedBefore) == QStringList { question, text };
        })) << pageServer().posted().mid(postedBefore).join(u'|').toStdString();
        const QString reply = QStringLiteral("Draft Reply Continues Here");
        const qsizetype stray = strayCharacters(result.message);
        lost += stray;
        EXPECT_EQ(stray, 0);
        EXPECT_TRUE(waitFor(3, [&] { return valueOf(box) == reply; }))
            << "the box holds " << valueOf(box).toStdString();
    }
    hostWorksIn(setup.meetWindow(), box);
    xdotoolOut({ QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace") });
    std::printf("[measured] the host typing in the call's chat box: %lld characters lost over %d sends; the "
                "longest send took %.1f s\n",
        static_cast<long long>(lost), rounds, longest);
}

} // namespace larkspan::testing
