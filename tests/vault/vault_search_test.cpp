/*
 * Runs fixed and random inputs through the vault search, from splitting text into words up to
 * ranked hits, and through the builder that numbers words. The early tests pin down words, stems
 * and match levels; the later ones rest on those levels, so an early failure is the one to read
 * first. Where a shortcut could go wrong, two ways to one result are compared: ASCII against
 * Unicode splitting, the matcher against a plain model, joined builders against a single one, a
 * large index against its thirds. Random texts and words come from fixed seeds, so a failure can
 * be repeated.
 */
#include "vault/vault_search.h"
#include "vault/vault_vocabulary.h"
#include "vault_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <random>

namespace larkspan {
namespace {

// Yields one element per Unicode scalar, the unit in which the matcher counts lengths and edits; a
// letter outside the basic plane would be two units in a QString.
std::u32string s32(const char* s)
{
    return QString::fromUtf8(s).toStdU32String();
}
VTok tok(const char* s)
{
    return VTok(s32(s));
}

// Keeps the words and their order but drops the isLast flag, which the query tests check on its
// own.
QStringList texts(const QList<VQuery>& words)
{
    QStringList out;
    for (const VQuery& q : words)
        out.append(q.text);
    return out;
}

TEST(VaultWords, FoldCaseAndAccentsAndSplitOnAnythingButLettersMarksNumbers)
{
    EXPECT_EQ(vaultSearch::tokens("Café CAFE"), QStringList({ "cafe", "cafe" }));
    EXPECT_EQ(vaultSearch::tokens("Zoom-tips: 3 ways/NAÏVE (über)"),
        QStringList({ "zoom", "tips", "3", "ways", "naive", "uber" }));
    // Folding changes case without changing script: the Arabic digit stays as it is instead of
    // becoming 3, and a Greek letter followed by Latin ones is still one word.
    EXPECT_EQ(vaultSearch::tokens("東京 ٣ Ωmega"), QStringList({ "東京", "٣", "ωmega" }));
    EXPECT_TRUE(vaultSearch::tokens("").isEmpty());
    EXPECT_TRUE(vaultSearch::tokens("?! … — 🙂").isEmpty());
    // Scalars, not UTF-16 units: a letter outside the basic plane is one scalar of a word.
    EXPECT_EQ(vaultSearch::words("a𝒜b").front().size(), 3u);
}

TEST(VaultWords, AsciiTextSplitsAsTheGeneralPathDoes)
{
    // An ellipsis is no word character, so adding one changes no word but sends the text the
    // Unicode way instead of the ASCII one.
    std::mt19937 rng(3);
    // Lengths run from 0 to 39, so the empty text is among the rounds.
    for (int round = 0; round < 300; ++round) {
        QString text;
        const int n = int(rng() % 40);
        // About one character in four is drawn from the whole ASCII range, controls and NUL
        // included; the others are a to f, so that words of several letters form between the
        // separators.
        for (int i = 0; i < n; ++i)
            text.append(QChar(char16_t(rng() % 4 == 0 ? rng() % 128 : u'a' + rng() % 6)));
        EXPECT_EQ(vaultSearch::tokens(text), vaultSearch::tokens(text + u'\u2026')) << text.toStdString();
    }
}

TEST(VaultWords, PluralStems)
{
    // A stem is a key for comparing words and need not be a word itself: "notes" loses "es" like
    // "boxes" does, and "class" loses one s. "bus" shows that a short word keeps its s.
    const std::pair<const char*, const char*> cases[] = {
        { "cities", "city" },
        { "boxes", "box" },
        { "notes", "not" },
        { "links", "link" },
        { "bus", "bus" },
        { "tips", "tip" },
        { "zoom", "zoom" },
        { "class", "clas" },
    };
    for (const auto& [word, stem] : cases)
        EXPECT_EQ(VTok::stripPlural(s32(word)), s32(stem)) << word;
}

TEST(VaultWords, MatchLevels)
{
    struct Case {
        const char* q;
        bool last;
        const char* t;
        VLevel level;
    };
    // Several rows sit right at a threshold. One letter is a prefix only as the last word of a
    // query, a substring needs four letters ("oard" but not "oar"), and a second edit is allowed
    // from nine letters on: "chxcklisq" is two edits from "checklist" and passes, "chxcklisqz" is
    // three and fails.
    const Case cases[] = {
        { "zoom", false, "zoom", VLevel::exact },
        { "cities", false, "city", VLevel::stem },
        { "notes", false, "not", VLevel::stem },
        { "note", false, "notes", VLevel::stem },
        { "links", false, "link", VLevel::stem },
        { "box", false, "boxes", VLevel::stem },
        { "axe", false, "axes", VLevel::prefix }, // too short to take a plural
        { "zo", false, "zoom", VLevel::prefix },
        { "z", true, "zoom", VLevel::prefix },
        { "z", false, "zoom", VLevel::none },
        { "zoomer", true, "zoom", VLevel::none },
        { "pricng", false, "pricing", VLevel::nearMiss },
        { "recieve", false, "receive", VLevel::nearMiss }, // a swap counts as one edit
        { "prxcinq", false, "pricing", VLevel::none }, // two edits need both words of 9 or more
        { "chxcklisq", false, "checklist", VLevel::nearMiss },
        { "chxcklisqz", false, "checklist", VLevel::none },
        { "zoom", false, "zooms", VLevel::stem },
        { "board", false, "onboarding", VLevel::substring },
        { "oard", false, "onboarding", VLevel::substring },
        { "oar", false, "onboarding", VLevel::none },
        { "3", true, "3", VLevel::exact },
    };
    for (const Case& c : cases)
        EXPECT_EQ(vMatch::level(tok(c.q), c.last, tok(c.t)), c.level) << c.q << " vs " << c.t;
}

// The match levels straight from their definitions, with a plain edit distance and none of the
// shortcuts the index takes.
VLevel plainLevel(const std::u32string& q, bool last, const std::u32string& t)
{
    const size_t Q = q.size(), T = t.size();
    const std::u32string qs = VTok::stripPlural(q), ts = VTok::stripPlural(t);
    // Needed beside the stems because those can miss a plain plural: "notes" has the stem "not"
    // while "note" stays "note". The base must have four letters or more, so "axe" and "axes" do
    // not pair up here.
    auto plural = [](const std::u32string& base, const std::u32string& w) {
        return base.size() >= 4 && (w == base + U"s" || w == base + U"es");
    };
    // Edit distance in which swapping two neighbouring letters costs one. d[i][j] is the cost of
    // turning the first i letters of a into the first j of b; the whole table is filled, with no
    // early stop.
    auto osa = [](const std::u32string& a, const std::u32string& b) {
        std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
        for (size_t i = 0; i <= a.size(); ++i)
            for (size_t j = 0; j <= b.size(); ++j) {
                if (i == 0 || j == 0) {
                    // One of the two is zero, so the sum is the length of the other side: that
                    // many insertions or deletions.
                    d[i][j] = int(i + j);
                    continue;
                }
                d[i][j] = std::min(
                    { d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1]) });
                // For "recieve" and "receive" this applies at i = j = 5, where "ie" faces "ei":
                // d[3][3] + 1 = 1, against 2 for replacing both letters.
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        return d[a.size()][b.size()];
    };
    // The checks run from the strongest level to the weakest and the first that fits wins. "zoom"
    // is also a prefix of "zooms", yet the pair is a stem match because that check comes earlier.
    if (q == t)
        return VLevel::exact;
    // The stems are compared with each other and with the unstripped word on the other side, and
    // the plural rule is tried in both directions, so it does not matter which of the two words
    // carries the ending.
    if (qs == ts || qs == t || q == ts || plural(t, q) || plural(q, t))
        return VLevel::stem;
    if ((Q >= 2 || last) && Q <= T && t.compare(0, Q, q) == 0)
        return VLevel::prefix;
    const int cap = Q >= 9 && T >= 9 ? 2 : 1;
    // Sizes are unsigned, so the smaller is taken from the larger to keep the difference from
    // wrapping. A gap in length needs at least that many edits, so skipping gaps above 2 loses no
    // match under a cap of 1 or 2.
    if (Q >= 5 && T >= 5 && (Q > T ? Q - T : T - Q) <= 2) {
        const int d = osa(q, t);
        if (d >= 1 && d <= cap)
            return VLevel::nearMiss;
    }
    // Reached by longer prefixes as well only if the check above did not take them, so what is
    // left here are words found inside or at the end of another.
    if (Q >= 4 && t.find(q) != std::u32string::npos)
        return VLevel::substring;
    return VLevel::none;
}

TEST(VaultWords, LevelsAgreeWithTheirDefinitionsOnRandomWords)
{
    // Short words over a small alphabet (with a letter outside the basic plane and two that
    // share a bit of the scalar mask) make every level, and every shortcut, come up often.
    const std::u32string alphabet = U"aeinst\u00E1\U0001D49C"; // á and a share a mask bit
    std::mt19937 rng(11);
    auto word = [&] {
        std::u32string w;
        // Lengths of 1 to 11 fall on both sides of the limits at 2, 4, 5 and 9 letters. No word is
        // empty, which the remainders by size below depend on.
        const int n = 1 + int(rng() % 11);
        for (int i = 0; i < n; ++i)
            w.push_back(alphabet[rng() % alphabet.size()]);
        return w;
    };
    std::vector<std::u32string> words;
    for (int i = 0; i < 250; ++i) {
        std::u32string w = word();
        words.push_back(w);
        // Near relatives: one or two edits, a plural, a prefix.
        std::u32string edited = w;
        // The letter drawn may equal the one it replaces, so some of these copies are unchanged
        // and give exact matches.
        edited[rng() % edited.size()] = alphabet[rng() % alphabet.size()];
        if (rng() % 2 && edited.size() > 1)
            std::swap(edited[0], edited[1]);
        words.push_back(edited);
        words.push_back(w + (rng() % 2 ? U"s" : U"es"));
        words.push_back(w.substr(0, 1 + rng() % w.size()));
    }
    // One slot per level, indexed by the level's integer value, so a level added to VLevel needs a
    // larger array.
    int counts[6] = {};
    for (size_t i = 0; i < words.size(); ++i) {
        // The list holds 1,000 words, four from each round. A random step of 1 to 3 tries about
        // half of the million ordered pairs and still reaches neighbours from the same round as
        // well as unrelated words.
        for (size_t j = 0; j < words.size(); j += 1 + rng() % 3) {
            // Switches between neighbouring pairs, so that one-letter words are tried both as the
            // last word, where they may be prefixes, and as an inner one.
            const bool last = (i + j) % 2;
            const VLevel want = plainLevel(words[i], last, words[j]);
            ASSERT_EQ(vMatch::level(VTok(words[i]), last, VTok(words[j])), want)
                << QString::fromStdU32String(words[i]).toStdString() << " vs "
                << QString::fromStdU32String(words[j]).toStdString();
            ++counts[int(want)];
        }
    }
    // Guards the comparison itself: if the random words stopped producing some level, agreement on
    // it would prove nothing.
    for (int c : counts)
        EXPECT_GT(c, 20); // every level comes up
}

TEST(VaultWords, DistanceStopsAtTheCap)
{
    EXPECT_EQ(vMatch::distance(s32("kitten"), s32("sitting"), 3), 3);
    // Past the cap the result is cap + 1, not the real distance: 3 edits under a cap of 1 come
    // back as 2. A caller may test whether the result exceeds the cap but must not use such a
    // value as a distance.
    EXPECT_EQ(vMatch::distance(s32("kitten"), s32("sitting"), 1), 2);
    // The lengths differ by 4, so the cap of 2 is passed whatever the letters are.
    EXPECT_EQ(vMatch::distance(s32("ab"), s32("abcdef"), 2), 3);
    EXPECT_EQ(vMatch::distance(s32(""), s32("ab"), 2), 2);
    EXPECT_EQ(vMatch::distance(s32("abcd"), s32("abdc"), 2), 1);
    EXPECT_FALSE(vMatch::contains(s32("abc"), s32("")));
    // A base of three letters is too short for this rule. The pair still matches as a stem,
    // because stripping "boxes" gives "box".
    EXPECT_FALSE(vMatch::isPlural(s32("box"), s32("boxes")));
    EXPECT_TRUE(vMatch::isPlural(s32("note"), s32("notes")));
}

TEST(VaultQuery, ContentAndFillerWords)
{
    struct Case {
        QString query;
        QStringList content;
        QStringList filler;
    };
    // Filler words are set aside only when other content remains; in "the link" they are all there
    // is, so they become the content. A lone letter is dropped unless it ends the query, where it
    // may be the start of a word: "x y zoom" loses both letters, "zoom x" keeps its x. A lone
    // digit stays wherever it stands.
    const Case cases[] = {
        { "the link", { "the", "link" }, {} },
        { "x y zoom", { "zoom" }, {} },
        { "a", { "a" }, {} },
        { "3 tips", { "3", "tips" }, {} },
        { "grab the Zoom link please", { "zoom" }, { "grab", "the", "link", "please" } },
        { "zoom x", { "zoom", "x" }, {} },
        { "¿?", {}, {} },
    };
    for (const Case& c : cases) {
        const auto parsed = vaultSearch::parseQuery(c.query);
        EXPECT_EQ(texts(parsed.content), c.content) << c.query.toStdString();
        EXPECT_EQ(texts(parsed.filler), c.filler) << c.query.toStdString();
    }
    // The flag marks the word that may still be half typed, and it is what lets a single letter
    // match as a prefix.
    const auto last = vaultSearch::parseQuery("zoom tips");
    EXPECT_FALSE(last.content[0].isLast);
    EXPECT_TRUE(last.content[1].isLast);
}

TEST(VaultQuery, OnlyTheLast64WordsCount)
{
    QStringList words;
    for (int i = 0; i < 70; ++i)
        words.append(QStringLiteral("w%1").arg(i));
    const auto parsed = vaultSearch::parseQuery(words.join(u' '));
    ASSERT_EQ(parsed.content.size(), 64);
    // Of w0 to w69 the first 70 - 64 = 6 are dropped, so w6 leads.
    EXPECT_EQ(parsed.content.front().text, "w6");
    EXPECT_EQ(parsed.content.back().text, "w69");

    // The words of the first 2000 characters only.
    const auto cut = vaultSearch::parseQuery(QString(1995, u'x') + " early late");
    // The x's and the space fill 1,996 characters, which leaves four for "early". The cut word is
    // kept as "earl" and "late" is not read.
    EXPECT_EQ(texts(cut.content), QStringList({ QString(1995, u'x'), "earl" }));
}

struct ScoreCase {
    const char* query;
    Asset asset;
    double score; // < 0: dropped
    // Where the score is negative, this and the strong flag are not compared.
    const char* field;
    bool strong;
};

// A score is the mean of level times field weight over the content words, plus bonuses. An exact
// word counts 1.0, a stem 0.95, a prefix 0.85, a near miss 0.7. Title and tags weigh 1.0, the note
// 0.75, body and link 0.6. So "onboard" in a body gives 0.85 × 0.6 = 0.51, "refunds" gives 0.95 ×
// 0.6 = 0.57, and "refund policy" gives (0.6 + 1.0) / 2 = 0.8.
TEST(VaultSearch, ScoresFieldsAndStrength)
{
    // The phrase bonus of 0.1 needs the words in query order and lets the last one be a prefix:
    // "zoom ti" is (1.0 + 0.85) / 2 + 0.1 = 1.025, while "zoo tips" stays at 0.925. A matched
    // filler word adds 0.02, up to 0.05 in total, so three add 0.05 and not 0.06. A content word
    // without a match counts as 0 in the mean: one exact title word among four gives 0.25, and the
    // item is dropped.
    const ScoreCase cases[] = {
        { "zoom", item("1", "Zoom", "Start here"), 1.0, "title", true },
        { "zoo", item("1", "Zoom", "Start here"), 0.85, "title", true },
        { "zo", item("1", "Zoom", "Start here"), 0.85, "title", false }, // content words too short
        { "ZOOM tips", item("1", "Zoom tips for hosts", "x"), 1.1, "title", true }, // phrase bonus
        { "tips zoom", item("1", "Zoom tips for hosts", "x"), 1.0, "title", true }, // order matters
        { "zoom ti", item("1", "Zoom tips for hosts", "x"), 1.025, "title", true }, // last word prefix
        { "zoo tips", item("1", "Zoom tips", "x"), 0.925, "title", false }, // inner prefix is not sure
        { "zoom link", item("1", "Zoom link", "x"), 1.02, "title", true }, // filler bonus
        { "zoom hey hi", item("1", "Zoom hey hi", "x"), 1.04, "title", true },
        { "zoom hey hi ok", item("1", "Zoom hey hi ok", "x"), 1.05, "title", true }, // bonus capped
        { "onboard", item("1", "Handbook", "Onboarding checklist"), 0.51, "body", false },
        { "board", item("1", "Handbook", "Onboarding checklist"), -1, "", false },
        { "board", item("1", "Onboarding", "x"), 0.5, "title", false },
        { "refund", item("1", "Policy", "x", "refund, money"), 1.0, "tags", true },
        { "refund", item("1", "Policy", "x", {}, "refund rules"), 0.75, "note", true },
        { "refunds", item("1", "Policy", "We refund within 30 days"), 0.57, "body", false },
        { "pricing", item("1", "Plans", "https://www.example.com/pricing-plans.html"), 0.6, "link", false },
        { "example", item("1", "Plans", "https://www.example.com/pricing-plans.html"), 0.6, "link", false },
        { "html", item("1", "Plans", "https://www.example.com/pricing-plans.html"), -1, "", false },
        { "utm", item("1", "Plans", "https://example.com/p?utm_source=x#utm"), -1, "", false },
        { "pricng", item("1", "Pricing", "x"), 0.7, "title", false }, // near miss is never sure
        { "zoom banana", item("1", "Zoom", "x"), 0.5, "title", false },
        { "zoom banana cherry", item("1", "Zoom", "x"), 1.0 / 3.0, "title", false },
        { "zoom banana cherry date", item("1", "Zoom", "x"), -1, "", false }, // average below 0.3
        // Equal weighted values: the earlier field is the word's field.
        { "zoom", item("1", "Zoom", "x", "zoom"), 1.0, "title", true },
        // The later word takes over the item's field only when it is better.
        { "refund zoom", item("1", "Zoom", "x", "refund"), 1.0, "title", true },
        { "refund policy", item("1", "Policy", "We refund within 30 days"), 0.8, "title", true },
    };
    for (const ScoreCase& c : cases) {
        const QList<VaultHit> hits = vaultSearch::search(c.query, { c.asset });
        SCOPED_TRACE(c.query);
        if (c.score < 0) {
            EXPECT_TRUE(hits.isEmpty());
            continue;
        }
        ASSERT_EQ(hits.size(), 1);
        // Means such as 1/3 and sums with bonuses are not exact in binary, so a tiny tolerance
        // replaces equality.
        EXPECT_NEAR(hits[0].score, c.score, 1e-12);
        EXPECT_EQ(hits[0].field, c.field);
        // Strength does not follow from the score. "zoo" and "zo" both score 0.85 but only the
        // longer is strong, and an exact word in a note is strong at 0.75 where "zoo tips" is not
        // at 0.925.
        EXPECT_EQ(hits[0].strong, c.strong);
        EXPECT_EQ(hits[0].asset, c.asset);
    }
}

TEST(VaultSearch, NothingToFind)
{
    const QList<Asset> vault { item("1", "Zoom", "x") };
    // A limit of zero or less gives an empty result even though the item matches.
    EXPECT_TRUE(vaultSearch::search("zoom", vault, 0).isEmpty());
    EXPECT_TRUE(vaultSearch::search("zoom", vault, -3).isEmpty());
    EXPECT_TRUE(vaultSearch::search("zoom", {}).isEmpty());
    EXPECT_TRUE(vaultSearch::search("?!", vault).isEmpty());
    EXPECT_TRUE(vaultSearch::search("", vault).isEmpty());
    // Items whose title and body hold nothing but white space are left out of the index, so
    // count() can be lower than the size of the list passed in.
    const QList<Asset> blanks { item("1", "  ", "\n \n"), item("2", "\t", "") };
    EXPECT_EQ(VaultIndex(blanks).count(), 0);
    EXPECT_TRUE(vaultSearch::search("zoom", blanks).isEmpty());
    EXPECT_EQ(VaultIndex().count(), 0);
}

TEST(VaultSearch, OneLetterQueryMatchesWordStarts)
{
    const QList<Asset> vault { item("1", "Banana", "x"), item("2", "Agenda", "x"),
        item("3", "Apple pie", "x") };
    const QList<VaultHit> hits = vaultSearch::search("a", vault);
    // "Banana" has an a inside but does not start with one, so it is no hit.
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0].asset.id, "2"); // same score and field: the shorter title first
    EXPECT_EQ(hits[1].asset.id, "3");
    EXPECT_DOUBLE_EQ(hits[0].score, 0.85);
}

TEST(VaultSearch, BodyWordsStopAfter2000Characters)
{
    // The x's and the space use up the 2,000 characters, so "needle" begins just past the limit.
    const Asset late = item("1", "Long", QString(1999, u'x') + " needle");
    EXPECT_TRUE(vaultSearch::search("needle", { late }).isEmpty());
    // A body over the limit is still indexed by its beginning; the item as a whole is not dropped.
    const Asset early = item("1", "Long", "needle " + QString(3000, u'x'));
    EXPECT_EQ(vaultSearch::search("needle", { early }).size(), 1);
}

TEST(VaultSearch, OrderIsScoreThenFieldThenTitleLengthThenTitleThenId)
{
    const QList<Asset> vault {
        item("a", "Zoom basics for everyone", "x"), // title, long
        item("b", "Other", "x", "zoom"), // tags: same score, later field
        item("c", "Zoom", "x"), // title, shortest
        item("d", "Zoomers club", "x"), // prefix: lower score
        item("f", "Zoom tips", "x"), item("e", "Zoom tips", "x"), // same title as f: id decides
        item("g", "zoom tips", "second"), // same key and id as h below: index order stays
        item("g", "Zoom tips", "first"), item("h", "Zoom \uFFFD", "x"),
        item("i", "Zoom 😀", "x"), // U+1F600 sorts after U+FFFD by scalar, before it in UTF-16
    };
    QStringList order;
    // The limit of 200 lets all ten items through. The two items with id g differ in their bodies,
    // so bodies longer than the usual "x" are added to the id to tell them apart.
    for (const VaultHit& h : vaultSearch::search("zoom", vault, 200))
        order.append(h.asset.id + (h.asset.body.size() > 1 ? h.asset.body : QString()));
    // The title hits at 1.0 come first, from "Zoom" to the long title of a. Then b, with the same
    // score from its tags, and last d, whose prefix scores 0.85. Among the equal "Zoom tips"
    // titles the ids put e before f before g, and case plays no part in comparing them.
    EXPECT_EQ(order, QStringList({ "c", "h", "i", "e", "f", "gsecond", "gfirst", "a", "b", "d" }));

    const QList<VaultHit> top = VaultIndex(vault).search("zoom", 3);
    ASSERT_EQ(top.size(), 3);
    // A small limit must keep the best of the full order, not the first matches met: i stands
    // ninth from the start of the list up but third in rank.
    EXPECT_EQ(top[2].asset.id, "i");
    EXPECT_EQ(VaultIndex(vault).search("zoom").size(), 6); // the default limit
}

TEST(VaultSearch, WordsThatDifferInOnePlaceStayApart)
{
    // Pairs one edit apart: each word finds its own item exactly and the other only as a near
    // miss, whatever its length or script, and wherever the difference lies.
    const std::pair<const char*, const char*> pairs[] = {
        { "xylophones", "zylophones" }, { "abcdefghijklmnop", "bbcdefghijklmnop" }, // 16 letters
        { "abcdefghijklmnopq", "bbcdefghijklmnopq" }, // 17
        { "abcdefghijklmnopq", "abcdefghijklmnopz" }, { "ωmegapoint", "ωmegapoinz" },
        { "kaffeehaus", "kaffeehaüs" }, // the same word once accents are folded
    };
    for (const auto& [a, b] : pairs) {
        const QString first = QString::fromUtf8(a);
        const QString second = QString::fromUtf8(b);
        // True for the last pair, where both items then hold the very same word and score alike.
        const bool same = vaultSearch::tokens(first) == vaultSearch::tokens(second);
        // Each word once in plain ASCII text and once in text with an accent elsewhere.
        const QList<Asset> vault { item("1", first, "x"), item("2", "Café " + second, "x") };
        SCOPED_TRACE(a);
        const QList<VaultHit> hits = vaultSearch::search(first, vault);
        ASSERT_EQ(hits.size(), 2);
        // When the scores are equal too, item 1 still leads because its title is shorter.
        EXPECT_EQ(hits[0].asset.id, "1");
        EXPECT_DOUBLE_EQ(hits[0].score, 1.0);
        EXPECT_DOUBLE_EQ(hits[1].score, same ? 1.0 : 0.7);
    }
}

TEST(VaultSearch, LinkThatCannotBeSplitIsSearchedByItsText)
{
    // Three slashes leave the host empty. The words are then taken from the text as it stands, and
    // the hit is still reported under the link field.
    const Asset odd = item("1", "Odd", "https:///pricing-guide");
    const QList<VaultHit> hits = vaultSearch::search("pricing", { odd });
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].field, "link");
}

TEST(VaultSearch, IndexIsASnapshotThatCanBeSearchedAgain)
{
    QList<Asset> vault = syntheticVault(300);
    const VaultIndex index(vault);
    EXPECT_EQ(index.count(), 300);
    const QList<VaultHit> first = index.search("zoom tips", 200);
    // Emptying the caller's list must not change later results, so the index may not depend on
    // that list staying filled.
    vault.clear();
    EXPECT_EQ(index.search("zoom tips", 200), first);
    // Also relies on syntheticVault giving equal items for equal arguments.
    EXPECT_EQ(vaultSearch::search("zoom tips", syntheticVault(300), 200), first);
    EXPECT_FALSE(first.isEmpty());
    for (qsizetype i = 1; i < first.size(); ++i)
        EXPECT_GE(first[i - 1].score, first[i].score);
}

// What one builder makes of `texts`, as plain values.
struct BuiltWords {
    // Compared as they stand, so a vocabulary with the same words in another numbering counts as
    // different.
    std::vector<std::uint32_t> numbers;
    std::vector<std::u32string> words;
    std::vector<std::u32string> stems;
    std::vector<std::uint64_t> masks;

    friend bool operator==(const BuiltWords&, const BuiltWords&) = default;
};

// Takes over the number list and copies words and stems into strings of their own, so the outcome
// stays valid once the builder's result is gone.
BuiltWords plain(VaultVocabularyBuilder::Result result)
{
    BuiltWords out { std::move(result.words), {}, {}, {} };
    for (const VWord& w : result.vocabulary.words) {
        out.words.emplace_back(w.u);
        out.stems.emplace_back(w.stem);
        out.masks.push_back(w.mask);
    }
    return out;
}

// Texts with every kind of word the builder keys differently: short and long ASCII, Latin-1,
// other scripts, words past 16 scalars, link-stop words, and text with no word at all.
QStringList mixedTexts(unsigned seed, int count)
{
    // Some pieces differ only in case or accent, so that different spellings meet in one entry;
    // others, such as the 12 and 13 digit numbers, differ in length by one.
    const QStringList pieces { "zoom", "Zoom", "ZOOM", "cities", "city", "boxes", "www", "com", "https",
        "internationalization", "internationalisations", "accessibility", "café", "CAFÉ", "naïve", "Straße",
        "ÿÿÿÿÿÿÿÿÿÿÿÿÿ", "東京", "Ωmegas", "a𝒜b", "🙂", "x", "12", "123456789012", "1234567890123", "…",
        "—", "supercalifragilisticexpialidocious" };
    std::mt19937 rng(seed);
    QStringList texts;
    for (int t = 0; t < count; ++t) {
        QString text;
        const int words = int(rng() % 12);
        for (int w = 0; w < words; ++w)
            text += pieces[int(rng() % pieces.size())] + QChar(u" .,-/"[rng() % 5]);
        texts.append(text);
    }
    return texts;
}

// Adds the texts from `from` up to but not including `to`. The second argument of add depends on
// the index in the full list, not on the position within the range, so a text gets the same flag
// however the list is divided.
BuiltWords buildAll(const QStringList& texts, qsizetype from, qsizetype to)
{
    VaultVocabularyBuilder builder;
    for (qsizetype t = from; t < to; ++t)
        builder.add(texts[t], t % 7 == 0);
    return plain(builder.finish());
}

TEST(VaultVocabulary, BuildersJoinedInOrderNumberWordsAsOneBuilder)
{
    const QStringList texts = mixedTexts(11, 600);
    const BuiltWords whole = buildAll(texts, 0, texts.size());
    // Two empty results would be equal as well, so the comparison below needs words to be there.
    ASSERT_FALSE(whole.words.empty());
    for (const qsizetype cuts : { 2, 3, 7 }) {
        // The optionals let the vector have its full size before a builder exists; each builder is
        // then made in its slot.
        std::vector<std::optional<VaultVocabularyBuilder>> parts(static_cast<std::size_t>(cuts));
        for (qsizetype p = 0; p < cuts; ++p) {
            VaultVocabularyBuilder& part = parts[std::size_t(p)].emplace();
            // Neighbouring parts share a bound, so rounding neither skips nor repeats a text. With
            // 7 parts of 600 texts the bounds are 0, 85, 171, 257, 342, 428, 514 and 600.
            for (qsizetype t = texts.size() * p / cuts; t < texts.size() * (p + 1) / cuts; ++t)
                part.add(texts[t], t % 7 == 0);
        }
        // The parts must be appended in the order of their texts, since the numbering has to come
        // out as if one builder had read them in sequence.
        for (std::size_t p = 1; p < parts.size(); ++p)
            parts.front()->append(*parts[p]);
        // finish() on the first part gives the joined vocabulary but the word numbers of its own
        // texts only. Those of the other parts are collected from them afterwards, in the same
        // order, and must already refer to the joined vocabulary.
        BuiltWords joined = plain(parts.front()->finish());
        for (std::size_t p = 1; p < parts.size(); ++p) {
            const std::vector<std::uint32_t> words = parts[p]->takeWords();
            joined.numbers.insert(joined.numbers.end(), words.begin(), words.end());
        }
        EXPECT_TRUE(joined == whole) << cuts << " parts";
    }
}

TEST(VaultVocabulary, ABuilderAfterAnotherStartsEmpty)
{
    // Builders reuse the tables of earlier ones; a larger and a smaller set of texts in between
    // leave no trace.
    const QStringList texts = mixedTexts(5, 300);
    const BuiltWords first = buildAll(texts, 0, texts.size());
    const QStringList more = mixedTexts(6, 3000);
    // These two results are thrown away; the builds matter for what they might leave in the reused
    // tables.
    buildAll(more, 0, more.size());
    buildAll(texts, 0, 10);
    EXPECT_TRUE(buildAll(texts, 0, texts.size()) == first);
}

TEST(VaultSearch, LargeVaultSearchedInPartsScoresEachItemAsASmallOne)
{
    // 3,000 items are indexed and searched in parts on several threads; each third alone is
    // small enough for one. Every item's hit must be the same either way, the order best first.
    const QList<Asset> vault = syntheticVault(3000, 21);
    const VaultIndex whole(vault);
    std::vector<VaultIndex> thirds;
    for (int p = 0; p < 3; ++p)
        thirds.emplace_back(vault.mid(p * 1000, 1000));
    // Sorts a copy, so the ranking in `hits` is still there for the order check below. The thirds'
    // hits are joined third by third and not by rank, hence the common order by id. std::sort
    // promises nothing for equal ids, so the ids have to be distinct.
    auto byId = [](QList<VaultHit> hits) {
        std::sort(hits.begin(), hits.end(),
            [](const VaultHit& a, const VaultHit& b) { return a.asset.id < b.asset.id; });
        return hits;
    };
    for (const char* query : { "zoom", "refund policy", "the zoom link for hosts", "brekout", "kalo",
             "accessibility captions guide tips", "onboarding checklist", "cert" }) {
        // The limit lies above the 3,000 items. A lower one would cut the whole and the thirds at
        // different hits, and the two sets could not be compared.
        const QList<VaultHit> hits = whole.search(QString::fromUtf8(query), 10000);
        QList<VaultHit> expected;
        for (const VaultIndex& third : thirds)
            expected += third.search(QString::fromUtf8(query), 10000);
        EXPECT_EQ(byId(hits), byId(expected)) << query;
        EXPECT_FALSE(hits.isEmpty()) << query;
        for (qsizetype i = 1; i < hits.size(); ++i)
            EXPECT_GE(hits[i - 1].score, hits[i].score) << query;
    }
}

} // namespace
} // namespace larkspan
