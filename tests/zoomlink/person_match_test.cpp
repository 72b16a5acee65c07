/*
 * Pins how a typed or announced name is matched to people in a meeting. Names are first normalized
 * to lower-case words without diacritics, and tags in brackets at the end can be cut off. Search
 * ranks people in five tiers and keeps list order within a tier. Resolve builds on all of this: it
 * tries an exact match, then a match without tags, and falls back to search. Only the first two
 * steps can settle on one person; a search hit is offered as a choice even when it is alone.
 */
#include "zoomlink/person_match.h"
#include "zoomlink_fixture.h"

#include <gtest/gtest.h>

using namespace larkspan;
using personMatch::Resolution;

namespace {

ZoomPerson person(std::uint64_t id, const QString& name)
{
    return ZoomPerson { id, name };
}

QStringList names(const QList<ZoomPerson>& people)
{
    QStringList out;
    for (const auto& p : people)
        out << p.name;
    return out;
}

} // namespace

TEST(PersonMatchNormalize, FoldsCaseAndDiacriticsAndKeepsOnlyWordsOfLettersAndDigits)
{
    // Normalizing keeps the words of a tag, as "(she/her)" shows, so dropping tags is a separate
    // step. Full-width digits stay as they are and do not turn into ASCII ones.
    const struct {
        QString in, out;
    } cases[] = {
        { "", "" }, { "—!?", "" }, { "  Café—Team 2! ", "cafe team 2" },
        { "Élan  --  Zürich", "elan zurich" }, { "ÖSTERREICH", "osterreich" },
        { "O'Brien (she/her)", "o brien she her" }, { "José\u00a0María", "jose maria" },
        { "Zoë 🎉 Li", "zoe li" }, { "Иван Петров", "иван петров" }, { "山田 太郎", "山田 太郎" },
        { "line\nbreak\ttab", "line break tab" }, { "A１２", "a１２" }, // full-width digits are digits
    };
    for (const auto& c : cases)
        EXPECT_EQ(personMatch::normalize(c.in), c.out) << c.in.toStdString();
}

TEST(PersonMatchWithoutTrailingTags, RemovesOnlyTagsAtTheEnd)
{
    // Tags are cut one after another from the end until the text no longer ends in a bracketed
    // part. A name that is nothing but a tag is kept, because cutting it would leave no name at
    // all.
    const struct {
        QString in, out;
    } cases[] = {
        { "Studio B (Host) (Guest)", "Studio B" },
        { "Studio B(Host)", "Studio B" },
        { "A (b) c", "A (b) c" },
        { "(Guest)", "(Guest)" },
        { "Studio B)", "Studio B)" },
        { "Studio B (Host", "Studio B (Host" },
        { " Studio B (x) ", "Studio B" },
        { "\tStudio B\u00a0(x)\u3000", "Studio B" }, // tab, no-break and ideographic spaces
        { "Studio B (x)\n", "Studio B (x)\n" }, // a line break is not trimmed, so it doesn't end in ")"
        { "x (a (b))", "x (a" }, // the last "(" is the one cut at
        { "  (  ) ", "(  )" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(personMatch::withoutTrailingTags(c.in), c.out) << c.in.toStdString();
}

TEST(PersonMatchSearch, RanksByTierThenListOrder)
{
    const QList<ZoomPerson> people = {
        person(1, "Studio Bravo"),
        person(2, "Studio B"),
        person(3, "—"),
        person(4, "Audio Dio"),
        person(5, "Bravo Studio"),
    };
    // The tiers, best first: the whole name equals the query, the name starts with it, every query
    // word starts some word of the name, the name contains the query, and the words match with one
    // edit in total. So "dio" puts "Audio Dio" first because a word starts with it, and the names
    // with "studio" follow because they only contain it. Person 3 has no letters or digits and is
    // never found.
    const struct {
        QString query;
        int limit;
        QStringList expected;
    } cases[] = {
        { "studio b", 10, { "Studio B", "Studio Bravo", "Bravo Studio" } }, // tiers 1, 2, 3
        { "studio b", 1, { "Studio B" } },
        { "bra stu", 10, { "Studio Bravo", "Bravo Studio" } }, // tier 2 for the second, tier 3 first
        { "dio", 10, { "Audio Dio", "Studio Bravo", "Studio B", "Bravo Studio" } }, // tier 3 then tier 4
        { "studo", 10, { "Studio Bravo", "Studio B", "Bravo Studio" } }, // one deletion, tier 5
        { "stduio", 10, {} }, // a swap is two edits
        { "sta", 10, {} }, // three characters never match within one edit
        { "studo bravv", 10, {} }, // two words would need an edit
        { "studo bra", 10, { "Studio Bravo", "Bravo Studio" } }, // one edit plus a prefix
        { "stuxio", 10, { "Studio Bravo", "Studio B", "Bravo Studio" } }, // one substitution
        { "sttudio", 10, { "Studio Bravo", "Studio B", "Bravo Studio" } }, // one insertion
        { "", 10, {} },
        { "?!", 10, {} },
        { "studio", 0, {} },
        { "studio", -3, {} },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(names(personMatch::search(c.query, people, c.limit)), c.expected)
            << c.query.toStdString() << " limit " << c.limit;
    }
}

TEST(PersonMatchSearch, SameTierKeepsListOrderWhateverTheNames)
{
    // "Ann" is the whole name, two names start with it and two have it as a later word. "Ann Zed"
    // stays ahead of "Ann Able" because ties follow the list and not the alphabet.
    const QList<ZoomPerson> people = { person(1, "Zed Ann"), person(2, "Ann"), person(3, "Bob Ann"),
        person(4, "Ann Zed"), person(5, "Ann Able") };
    EXPECT_EQ(names(personMatch::search("ann", people, 10)),
        (QStringList { "Ann", "Ann Zed", "Ann Able", "Zed Ann", "Bob Ann" }));
}

TEST(PersonMatchResolve, ExactThenTagFreeThenNeverOneForAGuess)
{
    const ZoomPerson studioB = person(1, "Studio B");
    const ZoomPerson studioB2 = person(2, "Studio B");
    const ZoomPerson guest = person(3, "Studio B (Guest)");
    const ZoomPerson bravo = person(4, "Studio Bravo");
    const ZoomPerson host = person(5, "Studio B (Host)");

    // The search fallback uses the name without its tags: "Studio (Host)" finds both studios as
    // "studio", though neither has a word like "host". Both start with the query, so they come
    // back in list order, Bravo first. In "exact beats tag-free" the guest would also match once
    // its tag is cut, but the exact match ends the process before that step.
    const struct {
        const char* what;
        QString sender;
        QList<ZoomPerson> people;
        Resolution expected;
    } cases[] = {
        { "empty name", "", { studioB }, Resolution::makeNone() },
        { "only a tag", "  (  ) ", { studioB }, Resolution::makeNone() },
        { "nobody there", "Studio B", {}, Resolution::makeNone() },
        { "exact", "studio  b!", { bravo, studioB }, Resolution::makeOne(studioB) },
        { "exact beats tag-free", "Studio B", { guest, studioB }, Resolution::makeOne(studioB) },
        { "tag on the sender", "Studio B (Host)", { studioB }, Resolution::makeOne(studioB) },
        { "tag on the person", "studio b", { guest }, Resolution::makeOne(guest) },
        { "tags on both", "Studio B (Guest)", { host }, Resolution::makeOne(host) },
        { "two exact", "Studio B", { studioB, bravo, studioB2 },
            Resolution::makeSeveral({ studioB, studioB2 }) },
        { "two tag-free", "Studio B", { guest, host }, Resolution::makeSeveral({ guest, host }) },
        { "fuzzy single hit", "studo", { studioB }, Resolution::makeSeveral({ studioB }) },
        { "prefix single hit", "Studio Br", { studioB, bravo }, Resolution::makeSeveral({ bravo }) },
        { "search is ranked", "Studio (Host)", { bravo, studioB },
            Resolution::makeSeveral({ bravo, studioB }) },
        { "no match", "Quentin", { studioB, bravo }, Resolution::makeNone() },
    };
    for (const auto& c : cases) {
        const Resolution got = personMatch::resolve(c.sender, c.people);
        EXPECT_EQ(got.kind, c.expected.kind) << c.what;
        EXPECT_EQ(names(got.people), names(c.expected.people)) << c.what;
        // The two people called "Studio B" look the same by name, so the last check compares the
        // whole resolution.
        EXPECT_EQ(got, c.expected) << c.what;
    }
}
