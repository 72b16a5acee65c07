/*
 * Checks the functions that turn typed text into a custom skill and those that read or edit a
 * skill for its card. They work on a SkillConfig held by the caller, so each edit is visible in
 * that object at once.
 */
#include "producer/views/skill_card_model.h"

#include "producer/skill_catalog.h"
#include "producer/skill_file.h"
#include "runner_fixture.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

// Letters are lowered, and each run of characters other than a-z and 0-9 becomes one hyphen, with
// none left at the ends. Accented letters count as such characters: "Ünïcode 2 go" gives
// "n-code-2-go". If nothing remains, a fixed slug stands in.
TEST(CustomSkill, Slug)
{
    const std::pair<QString, QString> cases[] = {
        { "Post the Icebreaker!", "post-the-icebreaker" },
        { "  Q&A, round 2 ", "q-a-round-2" },
        { "!!!", "custom-skill" },
        { "", "custom-skill" },
        { "Café", "caf" },
        { "Ünïcode 2 go", "n-code-2-go" },
        { "emoji 🎉 time", "emoji-time" },
    };
    for (const auto& [name, slug] : cases)
        EXPECT_EQ(customSkill::slug(name), slug) << name.toStdString();
}

TEST(CustomSkill, NewSkillKeepsWhatWasTyped)
{
    const SkillConfig made = customSkill::make("  Post the Icebreaker!", " kick off the icebreaker", "");
    EXPECT_EQ(made.id, QStringLiteral("post-the-icebreaker"));
    EXPECT_EQ(made.title, QStringLiteral("  Post the Icebreaker!"));
    EXPECT_EQ(made.triggers, QStringList { " kick off the icebreaker" });
    EXPECT_EQ(made.customBody, QStringLiteral("(describe the steps in this file)"));
    EXPECT_FALSE(made.archetypeId.has_value());
    EXPECT_TRUE(made.enabled);
    EXPECT_TRUE(made.paramValues.isEmpty());
    // Only an empty body gets the placeholder text; three spaces count as typed and are kept.
    EXPECT_EQ(customSkill::make("a", "b", "   ").customBody, QStringLiteral("   "));
    // A custom skill shows as one, with no fill-in fields.
    EXPECT_EQ(skillCard::summary(made), QStringLiteral("Custom skill"));
    EXPECT_TRUE(skillCard::params(made).isEmpty());

    // A name or phrase of white space alone is not enough to add a skill, although make() itself
    // would keep it.
    EXPECT_FALSE(customSkill::canAdd(" \t", "hi"));
    EXPECT_FALSE(customSkill::canAdd("Name", "  "));
    EXPECT_TRUE(customSkill::canAdd("Name", "hi"));
}

TEST(SkillCard, EditsItsSkillInPlace)
{
    SkillConfig c = skillCatalog::defaultConfigs().first();
    const std::optional<SkillArchetype> archetype = skillCatalog::archetype(c.archetypeId);
    ASSERT_TRUE(archetype);
    EXPECT_EQ(skillCard::summary(c), archetype->summary);
    ASSERT_FALSE(skillCard::params(c).isEmpty());

    const QString id = skillCard::params(c).first().id;
    skillCard::setParamValue(c, id, QStringLiteral("example.org"));
    EXPECT_EQ(skillCard::paramValue(c, id), QStringLiteral("example.org"));
    // Clearing a field stores an empty value and keeps the key, so a cleared field stays distinct
    // from one never filled in.
    skillCard::setParamValue(c, id, QString());
    EXPECT_TRUE(c.paramValues.contains(id));
    EXPECT_EQ(skillCard::paramValue(c, id), QString());

    c.triggers = { QStringLiteral(" \t ") };
    EXPECT_TRUE(skillCard::needsPhraseWarning(c));
    skillCard::setTrigger(c, 0, QStringLiteral(" x"));
    EXPECT_FALSE(skillCard::needsPhraseWarning(c));
    skillCard::removeTrigger(c, 0);
    skillCard::removeTrigger(c, 3); // gone already: nothing happens
    EXPECT_TRUE(c.triggers.isEmpty());
    EXPECT_TRUE(skillCard::needsPhraseWarning(c));
    // The new row starts empty, and an empty phrase cannot trigger anything, so the warning stays
    // until text is typed.
    skillCard::addTrigger(c);
    EXPECT_EQ(c.triggers, QStringList { QString() });
    EXPECT_TRUE(skillCard::needsPhraseWarning(c));

    EXPECT_EQ(skillCard::preview(c, "Ada"), skillFile::render(c, "Ada"));
}

} // namespace
} // namespace larkspan
