#include "producer/asset_library.h"
#include "producer/skill_catalog.h"
#include "producer/skill_file.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

// Leaves archetypeId unset, so rendering takes its steps from customBody. An absent body and an
// empty one are different inputs: the first renders a placeholder, the second renders nothing.
SkillConfig custom(const QString& id, QStringList triggers, std::optional<QString> body, bool enabled = true)
{
    SkillConfig config;
    config.id = id;
    config.title = "Title of " + id;
    config.enabled = enabled;
    config.triggers = std::move(triggers);
    config.customBody = std::move(body);
    return config;
}

// The part of a rendered skill file between two markers.
QString between(const QString& text, const QString& from, const QString& to)
{
    // A missing start marker returns a visible "<missing …>" text, so the failed comparison says
    // which marker was not found. A missing end marker returns everything after the start, because
    // a length of -1 makes mid() run to the end.
    const qsizetype start = text.indexOf(from);
    if (start < 0)
        return "<missing " + from + ">";
    const qsizetype end = text.indexOf(to, start + from.size());
    return text.mid(start + from.size(), end < 0 ? -1 : end - start - from.size());
}

TEST(SkillFile, ACustomSkillReadsAsAWholeFile)
{
    // Phrases are trimmed and blank ones dropped, so four triggers become two list lines. The host
    // name is not trimmed: " Dana " keeps its spaces, which explains the double spaces in the
    // expected text.
    const auto config = custom("recap", { "  recap the last ten minutes\t", "", " \t", "what did I miss" },
        "1. Read the chat.\n2. Stage a recap.");
    EXPECT_EQ(skillFile::render(config, " Dana "),
        "# Skill: Title of recap\n\n"
        "## When  Dana  says things like:\n"
        "- \"recap the last ten minutes\"\n"
        "- \"what did I miss\"\n\n"
        "Close variations count — match the INTENT, not the exact words. The\n"
        "topic or name inside the phrase is what to act on.\n\n"
        "## Do this\n"
        "1. Read the chat.\n2. Stage a recap.\n\n"
        "## How to word it\n"
        "Write the message as  Dana  typing to the room. Lead with the thing\n"
        "itself — no \"I found\", no \"here you go\", nothing about having looked.\n"
        "Say anything meant for  Dana  in the `note` field instead.\n\n"
        "Also read recap.teach.md if it exists —  Dana 's own notes\n"
        "there override anything above.");
}

TEST(SkillFile, StepsComeFromTheArchetypeThenTheCustomBodyThenAPlaceholder)
{
    struct Case {
        std::optional<QString> archetypeId;
        std::optional<QString> customBody;
        QString steps;
    };
    // Rendering with an empty host name puts "the host" in its place, so the expected steps are
    // built with that name.
    const QString catchUp = skillCatalog::archetype(QString("catch-up-questions"))->body({}, "the host");
    // A known archetype wins over a custom body. An archetype id the catalog doesn't know falls
    // through to the custom body, and then to the placeholder. An empty custom body counts as
    // written and stays empty.
    const Case cases[] = {
        { QString("catch-up-questions"), QString("ignored"), catchUp },
        { std::nullopt, QString("my steps"), "my steps" },
        { std::nullopt, QString(""), "" },
        { std::nullopt, std::nullopt, "(no steps written yet)" },
        { QString("retired-archetype"), QString("kept steps"), "kept steps" },
        { QString("retired-archetype"), std::nullopt, "(no steps written yet)" },
    };
    for (const auto& c : cases) {
        auto config = custom("s", {}, c.customBody);
        config.archetypeId = c.archetypeId;
        const QString text = skillFile::render(config, "");
        // between() looks for the end marker from the very end of the start marker, so the case
        // with empty steps gives an empty string.
        EXPECT_EQ(between(text, "## Do this\n", "\n\n## How to word it"), c.steps);
        EXPECT_EQ(between(text, "says things like:\n", "\n\nClose variations"), "- (no phrases yet)");
    }
}

TEST(SkillFile, AnEmptyHostNameReadsTheHostEverywhere)
{
    auto config = skillCatalog::defaultConfigs()[2]; // catch-up-questions
    const QString text = skillFile::render(config, "");
    EXPECT_TRUE(text.contains("## When the host says things like:"));
    // The fallback name goes through the same upper-casing as a real one.
    EXPECT_TRUE(text.contains("3. Stage a SUMMARY FOR THE HOST with `stage_message`"));
    EXPECT_TRUE(text.contains("for this skill — the host\nanswers questions"));
    EXPECT_TRUE(text.endsWith("— the host's own notes\nthere override anything above."));
}

TEST(SkillFile, PracticePhrasesTakeEachEnabledSkillsFirstRealPhrase)
{
    // The four configs cover the ways in and out: one is switched off, one starts with blank
    // phrases, one is enabled but has nothing except a blank phrase, and one is custom. Two
    // phrases remain, in the order the configs were passed.
    auto disabled = skillCatalog::defaultConfigs()[0];
    disabled.enabled = false;
    auto shareLink = skillCatalog::defaultConfigs()[4];
    shareLink.enabled = true;
    // The empty phrase and the one made of white space are passed over, so the third entry is the
    // one picked.
    shareLink.triggers = { "", " \t ", "share my calendly", "drop the signup link" };
    const auto mine = custom("recap", { "  recap please " }, QString("steps"));
    const auto silent = custom("silent", { " " }, QString("steps"));

    const auto phrases = skillFile::rehearsalPhrases({ disabled, shareLink, silent, mine });
    ASSERT_EQ(phrases.size(), 2);
    EXPECT_EQ(phrases[0],
        (QMap<QString, QString> { { "id", "share-link" }, { "label", "Post one of my key links" },
            { "phrase", "share my calendly" },
            { "hint", "Add your real links in the card above so the draft uses them" } }));
    // The phrase keeps its outer spaces here, although render() trims the same phrase in the skill
    // file. The custom skill gets the general hint, while share-link above has one of its own.
    EXPECT_EQ(phrases[1],
        (QMap<QString, QString> { { "id", "recap" }, { "label", "Title of recap" },
            { "phrase", "  recap please " }, { "hint", "Say it the way you would live" } }));
}

// The id is built from the title, and no expected output below contains it. Tags and note default
// to null strings, whose lines are then left out.
Asset asset(const QString& title, const QString& body, const QString& tags = {}, const QString& note = {})
{
    return { "ID-" + title, title, body, tags, note };
}

TEST(AssetLibrary, BlocksForLinksAndTextsWrittenAsStored)
{
    const QString header = "# Asset library\n\n"
                           "Everything the host can send. SEARCH THIS FILE FIRST — before the\n"
                           "web — when asked for a link, an explainer, or \"the thing about X\".\n"
                           "Each block is one asset. Match on title, tags or about.\n";
    // The second asset is a link despite its leading spaces and upper-case scheme, and its body is
    // written back unchanged. The third has three lines, each indented by four spaces, the blank
    // one included. The last has no body but is kept for its title; its tag of one space is
    // written, while its empty note is not.
    const QList<Asset> assets {
        asset("  ", " \n "), // blank: left out
        asset("Signup **now**", "  HTTPS://example.org/join", "signup, next step", "The one link to end on"),
        asset("SAFE in one breath", "A SAFE converts later.\n\nAsk me about caps."),
        asset("Untitled words", "", " ", ""),
    };
    EXPECT_EQ(assetLibrary::render(assets),
        header
            + "\n## Signup **now**\n- kind: link\n- tags: signup, next step\n- about: The one link to end "
              "on\n"
              "- url:   HTTPS://example.org/join\n"
              "\n## SAFE in one breath\n- kind: text\n- text:\n    A SAFE converts later.\n    \n    Ask me "
              "about caps.\n"
              "\n## Untitled words\n- kind: text\n- tags:  \n- text:\n    \n");
}

TEST(AssetLibrary, NothingButBlankItemsSaysThereAreNoAssets)
{
    // The output for an empty list serves as the expected value for a list of blank items, so
    // blank assets must leave no trace.
    const QString empty = assetLibrary::render({});
    EXPECT_TRUE(empty.endsWith(".\n\n(No assets yet — add them in Larkspan → Settings → Vault.)\n"));
    EXPECT_EQ(assetLibrary::render({ asset("", "\n\n"), asset(" \t", "") }), empty);
}

} // namespace
} // namespace larkspan
