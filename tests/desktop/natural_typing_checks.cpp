// The host typing as people do (capitals with Shift, a pause after a word now and then, a Return)
// into their notes in a second window of the call's own browser, on a real X11 desktop with a real
// Chromium, while sends start at any point of their typing. After every send, what the notes page
// says it received, the notes themselves and what the call's page received are held against what
// was typed and what the send's sentence says, letter by letter: each letter reached the notes, in
// order, or the sentence quotes it; no key of the host's reached the call, and no modifier of
// theirs changed a key of the send.
//
// A few seeds run with the other checks; more by hand:
//   LARKSPAN_TYPIST_SEEDS=11,12,13 LARKSPAN_TYPIST_SENDS=40 scripts/desktop-session
//       build/bin/desktop_checks --gtest_filter=HostTypesOn.*

#include "desktop_session.h"
#include "host_windows.h"
#include "meeting/meet_engine.h"
#include "meeting/selector_store.h"
#include "platform/linux/x11_session.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <random>
#include <thread>

namespace larkspan::testing {

namespace {

// What the host types in one round, and the xdotool program that types it as they would.
struct Typing {
    QString text;
    QStringList keys;
    double seconds = 0;
};

QString keyName(QChar c)
{
    if (c == u' ')
        return QStringLiteral("space");
    if (c == u'\n')
        return QStringLiteral("Return");
    if (c == u',')
        return QStringLiteral("comma");
    if (c == u'.')
        return QStringLiteral("period");
    return QString(c.toLower());
}

// Ordinary capitalised text: a key every 70 to 230 ms, each held a little, Shift pressed a moment
// before a capital and let go a moment after it, and a pause of 350 to 900 ms after about one word
// in four. Some rounds end with Return.
Typing naturalTyping(std::mt19937& random, int round)
{
    static const QStringList words { QStringLiteral("notes"), QStringLiteral("from"), QStringLiteral("the"),
        QStringLiteral("workshop"), QStringLiteral("shift"), QStringLiteral("and"),
        QStringLiteral("capitals"), QStringLiteral("typed"), QStringLiteral("by"), QStringLiteral("hand"),
        QStringLiteral("ask"), QStringLiteral("sam"), QStringLiteral("about"), QStringLiteral("slides"),
        QStringLiteral("break"), QStringLiteral("questions"), QStringLiteral("after"),
        QStringLiteral("lunch") };
    auto uniform
        = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    auto chance = [&](double p) { return uniform(0, 1) < p; };

    QString text = QStringLiteral("Round %1").arg(round);
    const int count = std::uniform_int_distribution<int>(4, 7)(random);
    for (int i = 0; i < count; ++i) {
        QString word = words[std::uniform_int_distribution<int>(0, int(words.size()) - 1)(random)];
        if (chance(0.5))
            word[0] = word[0].toUpper();
        text += u' ' + word;
        if (i == 2 && chance(0.3))
            text += u',';
    }
    text += chance(0.35) ? QStringLiteral(".\n") : QStringLiteral(". ");

    Typing typing { text, {}, 0 };
    auto sleep = [&](double seconds) {
        typing.keys << QStringLiteral("sleep") << QString::number(seconds, 'f', 3);
        typing.seconds += seconds;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const double gap = uniform(0.070, 0.230);
        const double held = std::min(gap * 0.6, uniform(0.030, 0.080));
        const QString name = keyName(c);
        if (c.isUpper()) {
            const double lead = uniform(0.015, 0.050);
            typing.keys << QStringLiteral("keydown") << QStringLiteral("shift");
            sleep(lead);
            typing.keys << QStringLiteral("keydown") << name;
            sleep(held);
            typing.keys << QStringLiteral("keyup") << name;
            sleep(uniform(0.005, 0.030));
            typing.keys << QStringLiteral("keyup") << QStringLiteral("shift");
            sleep(std::max(0.0, gap - held - lead));
        } else {
            typing.keys << QStringLiteral("keydown") << name;
            sleep(held);
            typing.keys << QStringLiteral("keyup") << name;
            sleep(gap - held);
        }
        if (c == u' ' && chance(0.25))
            sleep(uniform(0.350, 0.900));
    }
    return typing;
}

std::unique_ptr<QProcess> startTypist(const QStringList& keys)
{
    auto typist = std::make_unique<QProcess>();
    typist->start(QStringLiteral("xdotool"), keys);
    typist->waitForStarted(5000);
    return typist;
}

// What the sentence quotes as typed during the send and kept from every window, with its named
// keys as the characters they type; none when it quotes nothing.
std::optional<QString> keptFromEveryWindow(const QString& sentence)
{
    static const QRegularExpression kept(
        QStringLiteral("reached no window, as yours did not get the keyboard back: \u201c(.*)\u201d"));
    const auto match = kept.match(sentence);
    if (!match.hasMatch())
        return std::nullopt;
    QString text = match.captured(1);
    text.replace(QStringLiteral("[Return]"), QStringLiteral("\n"));
    return text;
}

// The characters a page's keys typed: printable keys without Ctrl or Alt, and Return.
QString charactersOf(const QList<MeetPageServer::Key>& keys)
{
    QString text;
    for (const auto& key : keys) {
        if (key.key == u"Enter" && !key.ctrl && !key.alt)
            text += u'\n';
        else if (key.key.size() == 1 && !key.ctrl && !key.alt)
            text += key.key;
    }
    return text;
}

// The send's own keys as the call's page must receive them: Ctrl+A and Ctrl+V with Ctrl alone,
// Backspace and Return with no modifier; anything else is the host's, or a key of the send a
// modifier of theirs changed. Where the paste did not land, the message is typed: its characters.
QString strangeKeys(const QList<MeetPageServer::Key>& keys, const QString& message)
{
    QString strange;
    QString typed;
    for (const auto& key : keys) {
        const bool chord = (key.key == u"a" || key.key == u"v") && key.ctrl && !key.shift && !key.alt;
        const bool plain
            = (key.key == u"Backspace" || key.key == u"Enter") && !key.ctrl && !key.shift && !key.alt;
        if (chord || plain)
            continue;
        if (key.key.size() == 1 && !key.ctrl && !key.alt) {
            typed += key.key;
            continue;
        }
        strange += QStringLiteral("[%1%2%3%4]")
                       .arg(key.ctrl ? QStringLiteral("Ctrl+") : QString(),
                           key.alt ? QStringLiteral("Alt+") : QString(),
                           key.shift ? QStringLiteral("Shift+") : QString(), key.key);
    }
    if (!typed.isEmpty() && typed != message)
        strange += typed;
    return strange;
}

std::vector<unsigned> seedsToRun()
{
    std::vector<unsigned> seeds;
    for (const QString& seed : qEnvironmentVariable("LARKSPAN_TYPIST_SEEDS").split(u',', Qt::SkipEmptyParts))
        seeds.push_back(seed.trimmed().toUInt());
    if (seeds.empty())
        seeds = { 7101, 7102, 7103 };
    return seeds;
}

int sendsPerSeed()
{
    const int sends = qEnvironmentVariableIntValue("LARKSPAN_TYPIST_SENDS");
    return sends > 0 ? sends : 3;
}

struct Count {
    int sends = 0;
    int posted = 0;
    qsizetype typed = 0;
    qsizetype arrived = 0;
    qsizetype quoted = 0;
};

class HostTypesOn : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(browser().start(true));
        ASSERT_TRUE(browser().ensureRunning());
        MeetEngine setup(SelectorStore::load(), realDesktop());
        box = chatBox(setup, waitFor);
        ASSERT_FALSE(box.isNull());
        notesWindow = openNotesWindow(notes);
        ASSERT_FALSE(notes.isNull());
        // A busy browser lists a new window a moment before it can be raised.
        ASSERT_TRUE(waitFor(20,
            [&] { return ax::performAction(notesWindow, QStringLiteral("AXRaise")) == ax::Error::success; }));
    }

    static QString notesText() { return pageServer().value(QStringLiteral("notes")); }

    // The call is still what its window shows: no tab, no dialog opened over it.
    static bool callInFront()
    {
        MeetEngine probe(SelectorStore::load(), realDesktop());
        return probe.connect() && !probe.meetWindow().isNull() && !probe.meetTabBehindAnother();
    }

    ax::Element box;
    ax::Element notes;
    ax::Element notesWindow;
};

} // namespace

TEST_F(HostTypesOn, EveryLetterReachesTheNotesOrIsQuotedLetterByLetter)
{
    Count count;
    for (const unsigned seed : seedsToRun()) {
        std::mt19937 random(seed);
        for (int round = 0; round < sendsPerSeed(); ++round) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
            ASSERT_NO_FATAL_FAILURE(hostWorksIn(notesWindow, notes));
            const QString before = notesText();
            const qsizetype notesKeysBefore = pageServer().keys(QStringLiteral("notes")).size();
            const qsizetype callKeysBefore = pageServer().keys(QStringLiteral("call")).size();
            const qsizetype postedBefore = pageServer().posted().size();
            const Typing typing = naturalTyping(random, round);
            // The send starts anywhere in the typing, from its first letters to its last.
            const double startAt = std::uniform_real_distribution<double>(0.1, typing.seconds)(random);
            auto typist = startTypist(typing.keys);
            std::this_thread::sleep_for(std::chrono::duration<double>(startAt));
            const QString text
                = QStringLiteral("Send %1 of seed %2 while the host takes notes").arg(round).arg(seed);
            const EngineResult result
                = MeetEngine(SelectorStore::load(), realDesktop()).send(text, {}, false);
            ASSERT_TRUE(typist->waitForFinished(60000));
            SCOPED_TRACE("typed " + typing.text.toStdString() + " | sent at " + std::to_string(startAt)
                + " s: " + result.message.toStdString());
            ++count.sends;
            count.typed += typing.text.size();

            ASSERT_TRUE(browser().running()) << "the browser died";
            const QString kept = keptFromEveryWindow(result.message).value_or(QString());
            count.quoted += kept.size();
            const qsizetype arriving = typing.text.size() - kept.size();
            EXPECT_TRUE(waitFor(10, [&] { return notesText().size() >= before.size() + arriving; }));
            // A moment more: a letter too many would show now.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const QString now = notesText();
            ASSERT_TRUE(now.startsWith(before)) << "the notes lost what they held: " << now.toStdString();
            const QString added = now.mid(before.size());
            count.arrived += added.size();
            // The letters kept from every window are those typed while the send had the keyboard:
            // one stretch of the typing, the rest in the notes around it, in order.
            bool accounted = false;
            for (qsizetype at = 0; at <= added.size() && !accounted; ++at)
                accounted = added.left(at) + kept + added.mid(at) == typing.text;
            EXPECT_TRUE(accounted) << "the notes got '" << added.toStdString() << "', the sentence quotes '"
                                   << kept.toStdString() << "'";
            // The notes page received exactly these keys, each once: none was typed again.
            EXPECT_TRUE(waitFor(5,
                [&] {
                    return charactersOf(pageServer().keys(QStringLiteral("notes")).mid(notesKeysBefore))
                        == added;
                }))
                << charactersOf(pageServer().keys(QStringLiteral("notes")).mid(notesKeysBefore))
                       .toStdString();
            EXPECT_EQ(strangeKeys(pageServer().keys(QStringLiteral("call")).mid(callKeysBefore), text)
                          .toStdString(),
                "");

            EXPECT_TRUE(result.ok);
            if (result.ok) {
                ++count.posted;
                EXPECT_TRUE(waitFor(3, [&] {
                    return pageServer().posted().mid(postedBefore) == QStringList { text };
                })) << pageServer().posted().mid(postedBefore).join(u'|').toStdString();
            } else {
                EXPECT_TRUE(result.message.contains(QStringLiteral("nothing sent")));
                EXPECT_EQ(pageServer().posted().size(), postedBefore);
            }
            EXPECT_EQ(valueOf(box), QString());
            EXPECT_TRUE(callInFront());
        }
    }
    std::printf("[measured] the host typing naturally in the call's browser: %d sends (%d posted), %lld "
                "letters typed, %lld reached their notes, %lld quoted in the sentence, %lld unaccounted\n",
        count.sends, count.posted, static_cast<long long>(count.typed), static_cast<long long>(count.arrived),
        static_cast<long long>(count.quoted),
        static_cast<long long>(count.typed - count.arrived - count.quoted));
}

// A modifier the host holds down in their notes as the send begins, and a letter they type with it
// while the send has the keyboard: the send's Ctrl+A, Ctrl+V and Return reach the call exactly as
// they are (no Ctrl+Shift+A opening the browser's tab search), and the letter goes on to the notes
// with the modifier the host held.
TEST_F(HostTypesOn, AModifierHeldAsTheSendBeginsChangesNoKeyOfIt)
{
    struct Held {
        QString modifier;
        QString letter;
        QString arrives;
    };
    for (const Held& held : { Held { QStringLiteral("shift"), QStringLiteral("k"), QStringLiteral("K") },
             Held { QStringLiteral("ctrl"), QString(), QString() } }) {
        SCOPED_TRACE(held.modifier.toStdString());
        ASSERT_NO_FATAL_FAILURE(hostWorksIn(notesWindow, notes));
        const QString before = notesText();
        const qsizetype notesKeysBefore = pageServer().keys(QStringLiteral("notes")).size();
        const qsizetype callKeysBefore = pageServer().keys(QStringLiteral("call")).size();
        const qsizetype postedBefore = pageServer().posted().size();
        QStringList keys { QStringLiteral("keydown"), held.modifier, QStringLiteral("sleep"),
            QStringLiteral("1.2") };
        if (!held.letter.isEmpty())
            keys << QStringLiteral("key") << held.letter;
        keys << QStringLiteral("sleep") << QStringLiteral("1.5") << QStringLiteral("keyup") << held.modifier;
        auto typist = startTypist(keys);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const QString text = QStringLiteral("Sent while the host held %1 in their notes").arg(held.modifier);
        const EngineResult result = MeetEngine(SelectorStore::load(), realDesktop()).send(text, {}, false);
        ASSERT_TRUE(typist->waitForFinished(20000));
        SCOPED_TRACE(result.message.toStdString());
        EXPECT_TRUE(result.ok);
        EXPECT_TRUE(
            waitFor(3, [&] { return pageServer().posted().mid(postedBefore) == QStringList { text }; }));
        EXPECT_EQ(
            strangeKeys(pageServer().keys(QStringLiteral("call")).mid(callKeysBefore), text).toStdString(),
            "");
        EXPECT_TRUE(waitFor(3, [&] { return notesText() == before + held.arrives; }))
            << "the notes hold '" << notesText().toStdString() << "' after '" << before.toStdString()
            << "'; their page received '"
            << charactersOf(pageServer().keys(QStringLiteral("notes")).mid(notesKeysBefore)).toStdString()
            << "'";
        EXPECT_TRUE(callInFront());
    }
}

// The host types in a terminal that goes away during the send: their window can never get the
// keyboard back, and the call's window has it. What they typed meanwhile reaches no window, the
// call's least of all, and the sentence quotes it whole.
TEST_F(HostTypesOn, KeysWhoseWindowIsGoneReachNoWindowAndAreQuoted)
{
    QTemporaryDir folder;
    auto terminal = std::make_unique<Terminal>();
    ASSERT_TRUE(terminal->start(folder.path()));
    terminal->focus();
    const qsizetype callKeysBefore = pageServer().keys(QStringLiteral("call")).size();
    const qsizetype postedBefore = pageServer().posted().size();
    const auto x11 = platform::X11Session::open();
    ASSERT_TRUE(x11);

    const QString text = QStringLiteral("Sent while the host's terminal closed");
    EngineResult result;
    std::thread send(
        [&] { result = MeetEngine(SelectorStore::load(), realDesktop()).send(text, {}, false); });
    // Once the send holds the keyboard: the terminal goes, and the host types on.
    const bool held = waitFor(10, [&] { return x11->keyboardHeldElsewhere(); });
    terminal->process.kill();
    terminal->process.waitForFinished(5000);
    const QString typed = QStringLiteral("Lost In Transit");
    auto typist
        = startTypist({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), typed });
    ASSERT_TRUE(typist->waitForFinished(20000));
    send.join();
    ASSERT_TRUE(held);
    SCOPED_TRACE(result.message.toStdString());

    EXPECT_TRUE(result.ok);
    EXPECT_EQ(keptFromEveryWindow(result.message), typed);
    EXPECT_TRUE(waitFor(3, [&] { return pageServer().posted().mid(postedBefore) == QStringList { text }; }));
    EXPECT_EQ(
        strangeKeys(pageServer().keys(QStringLiteral("call")).mid(callKeysBefore), text).toStdString(), "");
    EXPECT_EQ(valueOf(box), QString());
    EXPECT_TRUE(callInFront());
}

} // namespace larkspan::testing
