/*
 * Pins, character for character, the text the skill catalog produces and the shell commands the
 * agent providers build. The catalog tests follow one path: an id is looked up, the archetype
 * found has its body called with a parameter map and a host name, and the resulting steps are
 * compared whole or by fragment. The provider tests first fix the tool list, then reuse that
 * string inside the expected commands, and last feed those commands back to the check for missing
 * tools. Nothing is run here and no state passes between the tests, so a change of wording, order
 * or spacing shows up as a failed comparison.
 */
#include "producer/agent_providers.h"
#include "producer/producer_setup.h"
#include "producer/skill_catalog.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

// The lookup result is dereferenced without a check, so the id must be one the catalog knows. An
// unknown id yields an empty result, as the lookups in the next test show.
QString bodyOf(const QString& id, const QMap<QString, QString>& params, const QString& host = "Dana")
{
    return skillCatalog::archetype(id)->body(params, host);
}

TEST(SkillCatalog, FiveTemplatesInOrderAndTheDefaultsSeedTwoEnabledSkills)
{
    QStringList ids;
    for (const auto& archetype : skillCatalog::all())
        ids << archetype.id;
    // The order matters beyond this list: tests pick default configs by position, such as index 4
    // for share-link and index 2 for catch-up-questions.
    EXPECT_EQ(ids,
        QStringList({ "find-article", "find-file", "catch-up-questions", "draft-answer", "share-link" }));

    const auto configs = skillCatalog::defaultConfigs();
    // An assertion that stops the test, because configs[4] is read further down and would be out
    // of range in a shorter list.
    ASSERT_EQ(configs.size(), 5);
    QStringList enabled;
    for (const auto& config : configs) {
        // A default config uses its archetype's id as its own id, which is what lets the next line
        // look the archetype up by config.id.
        EXPECT_EQ(config.archetypeId, config.id);
        EXPECT_EQ(config.title, skillCatalog::archetype(config.id)->title);
        EXPECT_EQ(config.triggers.size(), 3);
        EXPECT_TRUE(config.paramValues.isEmpty());
        EXPECT_FALSE(config.customBody);
        if (config.enabled)
            enabled << config.id;
    }
    EXPECT_EQ(enabled, QStringList({ "find-article", "catch-up-questions" }));
    EXPECT_EQ(configs[4].triggers,
        QStringList({ "drop the signup link", "share my calendly", "post the next-step link" }));

    EXPECT_FALSE(skillCatalog::archetype(std::nullopt));
    // Ids are matched with case: "Find-Article" finds nothing although "find-article" exists.
    EXPECT_FALSE(skillCatalog::archetype(QString("Find-Article")));
    const auto shareLink = skillCatalog::archetype(QString("share-link"));
    ASSERT_TRUE(shareLink);
    ASSERT_EQ(shareLink->params.size(), 1);
    EXPECT_TRUE(shareLink->params[0].multiline);
    EXPECT_EQ(shareLink->params[0].placeholder, "Signup — https://…\nCalendly — https://…");
    EXPECT_EQ(skillCatalog::archetype(QString("draft-answer"))->params.size(), 2);
    EXPECT_FALSE(skillCatalog::archetype(QString("draft-answer"))->params[0].multiline);
}

TEST(SkillCatalog, AnEmptyParameterFallsBackExactlyAsAMissingOne)
{
    // One map holds the parameter keys of the different archetypes, so the same map can go to each
    // body in the loop. A key that an archetype doesn't use must leave its text unchanged for the
    // comparison to hold.
    const QMap<QString, QString> empty { { "domain", "" }, { "folder", "" }, { "expertise", "" },
        { "avoid", "" }, { "links", "" } };
    for (const auto& archetype : skillCatalog::all())
        EXPECT_EQ(archetype.body(empty, "Dana"), archetype.body({}, "Dana")) << archetype.id.toStdString();

    EXPECT_TRUE(bodyOf("find-article", {}).contains("Search `site:yourwebsite.example` for the topic"));
    EXPECT_TRUE(
        bodyOf("find-article", { { "domain", "dana.blog" } }).contains("Search `site:dana.blog` for"));
    EXPECT_TRUE(
        bodyOf("find-file", {}).contains("2. Otherwise search the workshop materials folder (you have"));
    // Parameters fall back one by one: `avoid` is given and appears in step 3, while the missing
    // `expertise` still reads "the host's field".
    const QString draft = bodyOf("draft-answer", { { "avoid", "tax" } });
    EXPECT_TRUE(
        draft.contains("   Dana's expertise: the host's field.\n3. If it touches tax, don't answer it"));
}

TEST(SkillCatalog, TheStepsNameTheHostAndTheCatchUpSummaryShoutsIt)
{
    // The host name is put in upper case in the summary heading alone; the closing sentence keeps
    // it as it was passed.
    EXPECT_EQ(bodyOf("catch-up-questions", {}, "Dana Reyes"),
        "1. Call `get_questions` (Larkspan's Ruvodedi Veduv feed).\n"
        "2. Group duplicates, drop anything already answered.\n"
        "3. Stage a SUMMARY FOR DANA REYES with `stage_message`\n"
        "   (skill: \"catch-up-questions\", note: \"summary — for you, not the\n"
        "   chat\"): the 2–4 questions worth answering aloud, one line each\n"
        "   with the asker's name.\n"
        "Never stage answers directly to the chat for this skill — Dana Reyes\n"
        "answers questions in their own voice.");
    EXPECT_EQ(bodyOf("find-file", { { "folder", "Workshop Materials" } }, "Dana"),
        "1. Check current-workshop.md FIRST — its links win over searching.\n"
        "2. Otherwise search Workshop Materials (you have Drive access through your own tools).\n"
        "3. Prefer files matching this session's name or date.\n"
        "4. Get a shareable link (view-only unless Dana says otherwise).\n"
        "5. Stage: \"Here's the [thing]: [link]\" with `stage_message` (skill: \"find-file\").\n"
        "If nothing matches, stage a note to Dana, not a guess.");
}

TEST(SkillCatalog, ShareLinkListsEachLinkLineIndentedAndDropsOnlyEmptyLines)
{
    // Cuts the link list out of the body: it starts right after the first step's line and ends
    // before "\n2. Also check". The length passed to mid() is the end position less the head's
    // size, so neither marker is part of the result.
    const auto listOf = [](const QString& links) {
        const QString body = bodyOf("share-link", { { "links", links } });
        const QString head = "1. Match what Dana asked for against this list:\n";
        EXPECT_TRUE(body.startsWith(head));
        return body.mid(head.size(), body.indexOf("\n2. Also check") - head.size());
    };
    // Splitting at line breaks gives three empty pieces here, two between the links and one after
    // the last break. They are dropped, and the two links left get three spaces in front.
    EXPECT_EQ(listOf("Signup — https://a.example\n\n\nCalendly — https://b.example\n"),
        "   Signup — https://a.example\n   Calendly — https://b.example");
    // A line of two spaces is not empty, so it stays and gets the indent as well: 3 + 2 makes the
    // five spaces expected.
    EXPECT_EQ(listOf("One — https://a.example\n  \nTwo"), "   One — https://a.example\n     \n   Two");
    EXPECT_EQ(listOf(""), "   (no links configured yet)");
}

TEST(AgentProviders, TheBuiltInCommandsAndTheToolList)
{
    const QString tools
        = "mcp__larkspan__stage_message,mcp__larkspan__report_blocker,mcp__larkspan__meeting_status,"
          "mcp__larkspan__get_questions,mcp__larkspan__list_messages,WebSearch,WebFetch,Read,Glob,Grep";
    // Compared as one string because the commands below embed it as it stands, so order and the
    // commas without spaces count too.
    EXPECT_EQ(agentProviders::allowedTools(), tools);
    EXPECT_EQ(agentProviders::commandTemplate("claude"),
        "cd \"$HOME/Larkspan Producer\" && printf '%s' \"$LARKSPAN_INSTRUCTION\" | claude -p --allowedTools "
        "\"" + tools
            + "\"");
    // Both variable assignments stand after the pipe, so the shell applies them to `claude` and
    // not to `printf`. The key appears as a variable reference that the shell fills in at run
    // time, which keeps its value out of the command text.
    EXPECT_EQ(agentProviders::commandTemplate("kimi"),
        "cd \"$HOME/Larkspan Producer\" && printf '%s' \"$LARKSPAN_INSTRUCTION\" | "
        "ANTHROPIC_BASE_URL=https://api.moonshot.ai/anthropic "
        "ANTHROPIC_AUTH_TOKEN=\"$LARKSPAN_PROVIDER_KEY\" "
        "claude -p --allowedTools \""
            + tools + "\"");
    // The kind must match exactly: a capital letter or a trailing space gives an empty template.
    // "custom" is a listed provider, yet it has no built-in command either.
    for (const QString kind : { "Claude", "custom", "", "kimi " })
        EXPECT_EQ(agentProviders::commandTemplate(kind), "") << kind.toStdString();

    QStringList ids;
    for (const auto& provider : producerSetup::providers())
        ids << provider.id + "|" + provider.name;
    EXPECT_EQ(ids, QStringList({ "claude|Claude Code", "kimi|Kimi K2 (Moonshot)", "custom|Something else" }));
}

TEST(AgentProviders, MissingToolsAreCheckedOnlyAgainstAnAllowList)
{
    struct Case {
        QString command;
        QStringList missing;
    };
    // "my-agent --run" names no tool at all and still reports nothing missing, because it has no
    // --allowedTools. Once that option is present, absent tools are reported in the order of the
    // full list. In the last case get_questions stands after a `#` and still counts as named.
    const Case cases[] = {
        { agentProviders::commandTemplate("claude"), {} },
        { agentProviders::commandTemplate("kimi"), {} },
        { "my-agent --run", {} },
        { "claude -p --allowedTools mcp__larkspan__stage_message",
            { "mcp__larkspan__report_blocker", "mcp__larkspan__meeting_status",
                "mcp__larkspan__get_questions", "mcp__larkspan__list_messages", "WebSearch", "WebFetch",
                "Read", "Glob", "Grep" } },
        // A plain substring test, as the command is written.
        { "claude --allowedTools \"WebFetch\" # mcp__larkspan__get_questions",
            { "mcp__larkspan__stage_message", "mcp__larkspan__report_blocker",
                "mcp__larkspan__meeting_status", "mcp__larkspan__list_messages", "WebSearch", "Read", "Glob",
                "Grep" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(producerSetup::missingTools(c.command), c.missing) << c.command.toStdString();
}

} // namespace
} // namespace larkspan
