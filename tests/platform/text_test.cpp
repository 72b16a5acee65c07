/*
 * Pins down the text helpers: trimming, counting and cutting by grapheme, case mapping, UTC
 * timestamps, UUIDs and strict decoding. Most tests compare fixed inputs with literal results; the
 * grapheme helpers are also checked on generated strings against Qt's boundary finder.
 */
#include "platform/text.h"

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTimeZone>
#include <random>

using namespace larkspan;

TEST(Text, TrimsOnlyWhatEachFlavourPromises)
{
    const QString s = QStringLiteral("\n\t  word \t\n");
    // The outermost characters are newlines, which this flavour does not trim, so the spaces and
    // tabs inside them stay as well.
    EXPECT_EQ(text::trimSpacesTabs(s), QStringLiteral("\n\t  word \t\n"));
    EXPECT_EQ(text::trimSpacesTabs(QStringLiteral(" \t word\t ")), QStringLiteral("word"));
    EXPECT_EQ(text::trimWhitespace(s), QStringLiteral("word"));
    // No-break space and the next-line character are white space too.
    EXPECT_EQ(text::trimWhitespace(QStringLiteral("\u00a0x\u0085")), QStringLiteral("x"));
    EXPECT_TRUE(text::isBlank(QStringLiteral(" \n\r\t")));
    EXPECT_FALSE(text::isBlank(QStringLiteral(" . ")));
}

TEST(Text, CountsAndCutsUserPerceivedCharacters)
{
    const QString thumbs = QStringLiteral("\U0001F44D\U0001F3FD"); // thumbs up with a skin tone
    // Three emoji held together by two zero-width joiners: five code points, yet one perceived
    // character.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString accented = QStringLiteral("e\u0301");
    EXPECT_EQ(text::graphemeCount(QStringLiteral("Hello")), 5);
    EXPECT_EQ(text::graphemeCount(thumbs), 1);
    EXPECT_EQ(text::graphemeCount(family), 1);
    EXPECT_EQ(text::graphemeCount(accented + thumbs + "!"), 3);
    EXPECT_EQ(text::graphemeCount({}), 0);

    EXPECT_EQ(text::graphemePrefix(thumbs + "ab", 1), thumbs);
    // Asking for more characters than there are gives the whole string.
    EXPECT_EQ(text::graphemePrefix(QStringLiteral("abc"), 10), QStringLiteral("abc"));
    EXPECT_EQ(text::graphemePrefix(QStringLiteral("abc"), 0), QString());

    // Scalars are code points, neither graphemes nor UTF-16 units: the thumb and its skin tone
    // count 2 here, though they are 1 grapheme and 4 units.
    EXPECT_EQ(text::scalarCount(thumbs), 2);
    EXPECT_EQ(text::scalarCount(accented), 2);
}

TEST(Text, GraphemesOfMostlyAsciiTextMatchTheBoundaryFinder)
{
    // Plain ASCII takes a shortcut; line ends, controls and a combining mark or an emoji after an
    // ASCII character must come out as the full rules say.
    const char16_t pool[] = { u'a', u'b', u' ', u'\r', u'\n', u'\t', 0x01, 0x7F, 0x0301, 0x200D, 0xD83D };
    // The fixed seed makes a failing round repeat on the next run.
    std::mt19937 rng(5);
    for (int round = 0; round < 400; ++round) {
        QString s;
        const int n = int(rng() % 12);
        // Even rounds draw from the first 8 pool entries, which are all ASCII; odd rounds draw
        // from the whole pool, so ASCII also meets combining marks, joiners and emoji. Adding a
        // pool entry means keeping the ASCII ones first and the 8 in step.
        const bool ascii = round % 2 == 0;
        for (int i = 0; i < n; ++i) {
            const char16_t c = pool[rng() % (ascii ? 8 : std::size(pool))];
            s.append(QChar(c));
            if (c == 0xD83D)
                s.append(QChar(char16_t(0xDE00))); // a whole emoji
        }
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
        QList<qsizetype> ends;
        // The finder returns -1 past the last boundary, so this collects the end of each grapheme;
        // for "a\r\n" the ends are 1 and 3, as the line end is not split.
        while (finder.toNextBoundary() > 0)
            ends.append(finder.position());
        SCOPED_TRACE(s.toStdString());
        EXPECT_EQ(text::graphemeCount(s), ends.size());
        // Runs one past the count, where the prefix must be the whole string. An empty string
        // still gets the round k = 1.
        for (int k = 1; k <= ends.size() + 1; ++k)
            EXPECT_EQ(text::graphemePrefix(s, k), s.left(k <= ends.size() ? ends[k - 1] : s.size())) << k;
    }
}

TEST(Text, LowerAndFoldAreUnicodeAware)
{
    EXPECT_EQ(text::lower(QStringLiteral("ÄÖÜ Straße")), QStringLiteral("äöü straße"));
    // Capital and small sigma must fold to the same text; what that text is does not matter here.
    EXPECT_EQ(text::caseFold(QStringLiteral("Σ")), text::caseFold(QStringLiteral("σ")));
}

TEST(Text, WritesUtcTimesWithWholeSecondsAndZ)
{
    // One hour ahead of UTC, so 10:15 becomes 09:15. The 789 milliseconds are dropped, not rounded
    // up to second 31.
    const QDateTime t(QDate(2025, 3, 4), QTime(10, 15, 30, 789), QTimeZone(3600));
    EXPECT_EQ(text::isoUtc(t), QStringLiteral("2025-03-04T09:15:30Z"));
    // The time's colons become hyphens as well.
    EXPECT_EQ(text::isoUtcForFileName(t), QStringLiteral("2025-03-04T09-15-30Z"));
    const auto parsed = text::parseIsoUtc(QStringLiteral("2025-03-04T09:15:30Z"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(text::isoUtc(*parsed), QStringLiteral("2025-03-04T09:15:30Z"));
    EXPECT_FALSE(text::parseIsoUtc(QStringLiteral("yesterday")));
}

TEST(Text, UuidsAreUpperCaseAndFresh)
{
    const QString a = text::newUuid();
    const QString b = text::newUuid();
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
}

TEST(Text, DecodesUtf8AndPercentEscapesStrictly)
{
    EXPECT_EQ(text::decodeUtf8("caf\xc3\xa9"), QStringLiteral("café"));
    // A leading byte order mark is dropped here, whereas percentDecoded below keeps it as U+FEFF.
    EXPECT_EQ(text::decodeUtf8("\xef\xbb\xbfhi"), QStringLiteral("hi"));
    EXPECT_FALSE(text::decodeUtf8("bad \xff byte"));

    struct Case {
        const char* in;
        std::optional<QString> out;
    };
    // A plus sign stays a plus, and hex digits may be of either case. A cut-off escape, non-hex
    // digits or bytes that are not UTF-8 fail the whole string, while empty input succeeds with an
    // empty result.
    const Case cases[] = {
        { "a%20b+c", QStringLiteral("a b+c") },
        { "caf%C3%A9", QStringLiteral("café") },
        { "%2Fpath%2f", QStringLiteral("/path/") },
        { "%EF%BB%BFx", QStringLiteral("\ufeffx") },
        { "50%", std::nullopt },
        { "%4", std::nullopt },
        { "%zz", std::nullopt },
        { "%FF", std::nullopt },
        { "", QString() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(text::percentDecoded(QString::fromUtf8(c.in)), c.out) << c.in;
}
