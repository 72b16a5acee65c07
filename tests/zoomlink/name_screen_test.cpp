/*
 * Pins how a participant's display name is judged to be a person or a notetaker, and how that
 * verdict decides who may come in from the waiting room. A name with no letters or digits counts
 * as a notetaker. Otherwise brands are tried first and generic phrases second, both in list order,
 * and the first match supplies the reason. The rules are the built-in lists or lists passed in,
 * and they must survive a round trip through JSON.
 */
#include "zoomlink/name_screen.h"
#include "zoomlink_fixture.h"

#include <gtest/gtest.h>
#include <QJsonArray>

using namespace larkspan;

TEST(NameScreen, BuiltInRulesHoldTheBrandsAndPhrasesInOrder)
{
    const auto& rules = NameScreenRules::builtIn();
    ASSERT_EQ(rules.brands.size(), 26);
    ASSERT_EQ(rules.genericPhrases.size(), 15);
    EXPECT_EQ(rules.brands.first(), "otter ai");
    // Order decides the reported reason: the shorter entry stands directly before the longer one,
    // so "Fireflies AI Notetaker" is reported as "fireflies".
    EXPECT_EQ(rules.brands.indexOf("fireflies") + 1, rules.brands.indexOf("fireflies ai"));
    EXPECT_EQ(rules.brands.last(), "spinach ai");
    // Both spellings normalize to "note taker", so the earlier entry wins and even "Note-Taker" is
    // reported as "note taker".
    EXPECT_EQ(rules.genericPhrases.indexOf("note taker") + 1, rules.genericPhrases.indexOf("note-taker"));
    EXPECT_EQ(rules.genericPhrases.last(), "AI");
}

TEST(NameScreen, ClassifiesBrandsFirstThenPhrasesInListOrder)
{
    const NameVerdict person = NameVerdict::person();
    // A phrase verdict wraps the matched entry in this text, while a brand verdict carries the
    // bare entry, so the reason also shows which list matched.
    const auto says = [](const QString& phrase) { return NameVerdict::notetaker("says “" + phrase + "”"); };
    const struct {
        QString name;
        NameVerdict expected;
    } cases[] = {
        { "", NameVerdict::notetaker("no readable name") },
        { "🎉🎉", NameVerdict::notetaker("no readable name") },
        { "—!?", NameVerdict::notetaker("no readable name") },
        { "Otter AI", NameVerdict::notetaker("otter ai") },
        { "OtterAI Notes", NameVerdict::notetaker("otter ai") }, // joined tokens
        { "Otter Pilot", person }, // the brand is one token, so two words don't make it
        { "OtterPilot", NameVerdict::notetaker("otterpilot") },
        { "tl;dv Recorder", NameVerdict::notetaker("tl;dv") }, // brands before phrases
        { "TLDV", NameVerdict::notetaker("tl;dv") },
        { "Fireflies AI Notetaker", NameVerdict::notetaker("fireflies") },
        { "Read.ai meeting notes", NameVerdict::notetaker("read ai") },
        { "Krisp", NameVerdict::notetaker("krisp") },
        { "Note Taker", says("note taker") },
        { "Note-Taker", says("note taker") },
        { "NoteTaker", says("notetaker") },
        { "Notes by Jo", says("notes by") },
        { "Recording Bot", says("bot") },
        { "Robotics Club", person }, // "bot" must be a whole word
        { "Sales AI", says("AI") },
        { "AI-Notes", says("AI") },
        { "Sales Ai", person },
        { "MAIL Room", person },
        { "AIden", person },
        { "My AI Assistant", says("ai assistant") }, // entry 10 before entry 15
        { "Copilot", says("copilot") },
        { "Zoë Müller", person },
        { "Studio B (Host)", person },
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameScreen::classify(c.name), c.expected) << c.name.toStdString();
}

TEST(NameScreen, UsesTheRulesItIsGivenAndTheirSpelling)
{
    const NameScreenRules rules { { "Acme Scribe" }, { "Minutes Taker", "ai" } };
    // Matching works on normalized words, but the reason quotes the entry as the rules spell it.
    EXPECT_EQ(nameScreen::classify("acme-scribe", rules), NameVerdict::notetaker("Acme Scribe"));
    EXPECT_EQ(nameScreen::classify("AcmeScribe", rules), NameVerdict::notetaker("Acme Scribe"));
    EXPECT_EQ(
        nameScreen::classify("The minutes taker", rules), NameVerdict::notetaker("says “Minutes Taker”"));
    // A phrase that normalizes to "ai" is the capital-letters rule, whatever its spelling.
    EXPECT_EQ(nameScreen::classify("Sales AI", rules), NameVerdict::notetaker("says “AI”"));
    EXPECT_EQ(nameScreen::classify("sales ai", rules), NameVerdict::person());
    EXPECT_EQ(nameScreen::classify("Recording Bot", rules), NameVerdict::person());
    // A rule with no letters or digits leaves nothing to look for after normalizing. It must match
    // nobody, not everybody.
    EXPECT_EQ(nameScreen::classify("anything", NameScreenRules { { "—" }, { "" } }), NameVerdict::person());
}

TEST(NameScreenRulesJson, RoundTripsAndNeedsBothKeys)
{
    const auto& rules = NameScreenRules::builtIn();
    const QJsonObject encoded = nameScreenRulesJson::encode(rules);
    EXPECT_EQ(encoded.keys(), (QStringList { "brands", "genericPhrases" }));
    EXPECT_EQ(nameScreenRulesJson::decode(encoded), rules);

    QJsonObject missing = encoded;
    missing.remove("genericPhrases");
    EXPECT_FALSE(nameScreenRulesJson::decode(missing));
    QJsonObject wrongItem = encoded;
    // One item of the wrong type fails the whole decode; it is not skipped to save the rest.
    wrongItem["brands"] = QJsonArray { "otter ai", 3 };
    EXPECT_FALSE(nameScreenRulesJson::decode(wrongItem));
}

TEST(WaitingRoomPolicy, KeepsOrderAndDropsNotetakersAndThoseLetInAlready)
{
    const QList<ZoomPerson> waiting = {
        { 1, "Ann Lee" },
        { 2, "Otter AI" },
        { 3, "Bob (Guest)" },
        { 4, "Zoë Müller" },
        { 5, "" },
        { 6, "Cleo" },
    };
    // The second list holds normalized names. "Zoë Müller" becomes "zoe muller" and is dropped,
    // while "Bob (Guest)" becomes "bob guest", which is not "bob", so id 3 stays. Id 2 falls to a
    // brand and id 5 to having no readable name, which leaves 1, 3 and 6.
    const auto admitted = waitingRoomPolicy::admissible(waiting, { "zoe muller", "bob" });
    QList<std::uint64_t> ids;
    for (const auto& p : admitted)
        ids << p.id;
    EXPECT_EQ(ids, (QList<std::uint64_t> { 1, 3, 6 }));
    EXPECT_TRUE(waitingRoomPolicy::admissible({}, {}).isEmpty());
}
