/*
 * Tests the pure parsing step of the radar, which turns a flat list of on-screen texts into
 * questions. The list is walked in order: an accepted header sets the current sender, and a later
 * text that is deep enough and not static is taken as a message from that sender. The set of keys
 * already seen goes in and comes back enlarged, so passing it on from one poll to the next is what
 * stops repeats. No clock or window is needed, because time, depth limit and markers are all
 * arguments.
 */
#include "meeting/radar_logic.h"

#include <gtest/gtest.h>

using namespace larkspan;

namespace {

const QString header = QStringLiteral("AXStaticText");
const QString body = QStringLiteral("AXTextArea");
// A fixed time, so that a question's timestamp can be compared exactly.
const QDateTime now(QDate(2025, 3, 4), QTime(9, 15, 30), Qt::UTC);
constexpr qint64 composerMax = 6;

// Fills in the arguments most tests don't vary. The seen set is taken by value, so a test that
// wants to carry it into another poll has to pass on the one from the result.
radarLogic::ParseResult parse(const QList<RadarText>& texts, QSet<QString> seen = {},
    const QStringList& markers = { QStringLiteral(" to ") })
{
    return radarLogic::parse(texts, std::move(seen), now, composerMax, markers);
}

QStringList senders(const QList<ChatQuestion>& found)
{
    QStringList list;
    for (const auto& q : found)
        list.append(q.sender + QLatin1Char(':') + q.text);
    return list;
}

} // namespace

TEST(RadarLogic, KeyAndQuestionMarks)
{
    EXPECT_EQ(radarLogic::key(QStringLiteral("Ann"), QStringLiteral("Hi?")), QStringLiteral("Ann|Hi?"));
    // With no sender known the key starts with the bar, so such a message stays apart from the
    // same words under a name.
    EXPECT_EQ(radarLogic::key(QString(), QStringLiteral("Hi?")), QStringLiteral("|Hi?"));
    EXPECT_TRUE(radarLogic::isQuestion(QStringLiteral("Why?")));
    EXPECT_TRUE(radarLogic::isQuestion(QStringLiteral("なぜ\uFF1F")));
    // The opening Spanish mark alone does not make a question.
    EXPECT_FALSE(radarLogic::isQuestion(QStringLiteral("\u00BFPor qu\u00E9")));
}

TEST(RadarLogic, HeaderThenBodyGivesOneQuestionTrimmedWithItsSender)
{
    const auto result = parse({ { header, 20, QStringLiteral("Alice to Everyone") },
        { body, 21, QStringLiteral("  What time is it?  \n") } });
    ASSERT_EQ(result.found.size(), 1);
    const auto& q = result.found[0];
    EXPECT_EQ(q.sender, QStringLiteral("Alice"));
    EXPECT_EQ(q.text, QStringLiteral("What time is it?"));
    EXPECT_EQ(q.at, now);
    EXPECT_FALSE(q.answered);
    EXPECT_FALSE(q.id.isNull());
    EXPECT_EQ(result.seen, QSet<QString> { QStringLiteral("Alice|What time is it?") });
}

TEST(RadarLogic, SeenBodiesAreTakenInOnceEvenWithoutAQuestionMark)
{
    // Four bodies are new here and three of them are questions. The first comes before any header
    // and has an empty sender. "Thanks!" is no question but is still remembered. The same words
    // from Ann and from Bo count separately.
    const QList<RadarText> poll { { body, 21, QStringLiteral("Before any header?") },
        { header, 20, QStringLiteral("Ann to Everyone") }, { body, 21, QStringLiteral("Thanks!") },
        { body, 21, QStringLiteral("Is it recorded?") }, { header, 20, QStringLiteral("Bo to Everyone") },
        { body, 21, QStringLiteral("Is it recorded?") } };
    const auto first = parse(poll);
    EXPECT_EQ(senders(first.found),
        (QStringList { QStringLiteral(":Before any header?"), QStringLiteral("Ann:Is it recorded?"),
            QStringLiteral("Bo:Is it recorded?") }));
    EXPECT_TRUE(first.seen.contains(QStringLiteral("Ann|Thanks!")));
    EXPECT_TRUE(first.seen.contains(QStringLiteral("|Before any header?")));
    // The next poll sees the same chat: nothing new.
    EXPECT_TRUE(parse(poll, first.seen).found.isEmpty());
}

TEST(RadarLogic, HeaderRules)
{
    struct Case {
        const char* name;
        QString header;
        QString sender; // who the following body is from ("" : the header was refused)
    };
    // The longest sender that is accepted; one character more and the header is refused.
    const QString x59 = QString(59, QLatin1Char('x'));
    const QString to = QStringLiteral(" to ");
    // Blanks, tabs and no-break spaces around the name are trimmed, but a line break stays part of
    // it. In the emoji row each thumb is two code points and four UTF-16 units, so 59 of them are
    // 236 units; the header passes only because lengths are counted in visible characters.
    const std::vector<Case> cases {
        { "119 long", QString(), QString() }, // below
        { "sender of 59", x59 + to + QStringLiteral("Everyone"), x59 },
        { "sender of 60", x59 + QLatin1Char('y') + to + QStringLiteral("Everyone"), QString() },
        { "starts with the marker", to + QStringLiteral("Everyone"), QString() },
        { "spaces and tabs around the name", QStringLiteral("\u00A0\t Cy \t to Everyone"),
            QStringLiteral("Cy") },
        { "line break kept", QStringLiteral("Cy\n to Everyone"), QStringLiteral("Cy\n") },
        { "emoji count once", QStringLiteral("👍🏽").repeated(59) + to + QStringLiteral("all"),
            QStringLiteral("👍🏽").repeated(59) },
        { "no marker", QStringLiteral("Meeting chat"), QString() },
    };
    for (const auto& c : cases) {
        QString sender = c.sender;
        if (QByteArray(c.name) == "119 long") {
            // Exactly 119 characters is a header; 120 is not.
            QString h119 = QStringLiteral("Ann") + to + QString(119 - 7, QLatin1Char('z'));
            ASSERT_EQ(h119.size(), 119);
            auto r = parse({ { header, 5, h119 }, { body, 21, QStringLiteral("q?") } });
            EXPECT_EQ(senders(r.found), QStringList { QStringLiteral("Ann:q?") });
            r = parse({ { header, 5, h119 + QLatin1Char('z') }, { body, 21, QStringLiteral("q?") } });
            // There is no earlier header to fall back on here, so the refused one leaves the
            // sender empty.
            EXPECT_EQ(senders(r.found), QStringList { QStringLiteral(":q?") });
            continue;
        }
        // A previous accepted header's sender stays when a later header is refused.
        const auto r = parse({ { header, 5, QStringLiteral("Prev to Everyone") }, { header, 5, c.header },
            { body, 21, QStringLiteral("q?") } });
        ASSERT_EQ(r.found.size(), 1) << c.name;
        // An empty expected sender stands for a refused header, so the body must then belong to
        // Prev.
        EXPECT_EQ(r.found[0].sender, sender.isEmpty() ? QStringLiteral("Prev") : sender) << c.name;
    }
}

TEST(RadarLogic, MarkersAreTriedInOrderAndTheFirstContainedOneDecides)
{
    // The header contains both markers, and the sender is what stands before the deciding one.
    // With " to " first that is "Bo (privately)"; with the order turned round the cut comes
    // earlier and leaves "Bo".
    const auto r = parse(
        { { header, 5, QStringLiteral("Bo (privately) to Everyone") }, { body, 21, QStringLiteral("q?") } },
        {}, { QStringLiteral(" to "), QStringLiteral(" (privately)") });
    EXPECT_EQ(senders(r.found), QStringList { QStringLiteral("Bo (privately):q?") });
    const auto reversed = parse(
        { { header, 5, QStringLiteral("Bo (privately) to Everyone") }, { body, 21, QStringLiteral("q?") } },
        {}, { QStringLiteral(" (privately)"), QStringLiteral(" to ") });
    EXPECT_EQ(senders(reversed.found), QStringList { QStringLiteral("Bo:q?") });
}

TEST(RadarLogic, OnlyNonStaticTextsBelowTheComposerAreBodies)
{
    // The limit itself is excluded: depth 6 is the chat box with the user's own draft, and depth 7
    // is the first that counts as a message. The static text is deep enough but of the wrong role,
    // and the last body is blank once trimmed.
    const auto r = parse({ { body, int(composerMax), QStringLiteral("my own draft?") },
        { body, int(composerMax) + 1, QStringLiteral("a message?") },
        { header, 30, QStringLiteral("a static text with a question?") },
        { body, 30, QStringLiteral(" \n ") } });
    EXPECT_EQ(senders(r.found), QStringList { QStringLiteral(":a message?") });
    // The three texts passed over are not remembered either; only the real message left a key.
    EXPECT_EQ(r.seen.size(), 1);
}
