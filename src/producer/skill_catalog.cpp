#include "producer/skill_catalog.h"

namespace larkspan::skillCatalog {

namespace {

// The value of a parameter, or the fallback when it is missing or empty.
QString param(const QMap<QString, QString>& params, const QString& id, const QString& fallback)
{
    const QString value = params.value(id);
    return value.isEmpty() ? fallback : value;
}

QString findArticleBody(const QMap<QString, QString>& params, const QString&)
{
    return QStringLiteral("1. Check current-workshop.md first — if today's links cover it, use those.\n"
                          "2. Search `site:")
        + param(params, "domain", exampleDomain)
        + QStringLiteral("` for the topic (try the blog/articles section and\n"
                         "   the sitemap if the first search misses).\n"
                         "3. Prefer an exact-title match; otherwise the closest single result.\n"
                         "4. Return the canonical URL — no tracking parameters.\n"
                         "5. Compose ONE chat-ready line: \"Here's the article on [topic]: [URL]\"\n"
                         "6. Stage it with `stage_message` (skill: \"find-article\"). If unsure it's\n"
                         "   the right piece, say so in the note (\"closest match — there's also …\").\n"
                         "Never stage more than two candidates.");
}

QString findFileBody(const QMap<QString, QString>& params, const QString& host)
{
    return QStringLiteral("1. Check current-workshop.md FIRST — its links win over searching.\n"
                          "2. Otherwise search ")
        + param(params, "folder", "the workshop materials folder")
        + QStringLiteral(" (you have Drive access through your own tools).\n"
                         "3. Prefer files matching this session's name or date.\n"
                         "4. Get a shareable link (view-only unless ")
        + host
        + QStringLiteral(" says otherwise).\n"
                         "5. Stage: \"Here's the [thing]: [link]\" with `stage_message` (skill: "
                         "\"find-file\").\n"
                         "If nothing matches, stage a note to ")
        + host + QStringLiteral(", not a guess.");
}

QString catchUpBody(const QMap<QString, QString>&, const QString& host)
{
    return QStringLiteral("1. Call `get_questions` (Larkspan's Ruvodedi Veduv feed).\n"
                          "2. Group duplicates, drop anything already answered.\n"
                          "3. Stage a SUMMARY FOR ")
        + host.toUpper()
        + QStringLiteral(" with `stage_message`\n"
                         "   (skill: \"catch-up-questions\", note: \"summary — for you, not the\n"
                         "   chat\"): the 2–4 questions worth answering aloud, one line each\n"
                         "   with the asker's name.\n"
                         "Never stage answers directly to the chat for this skill — ")
        + host + QStringLiteral("\nanswers questions in their own voice.");
}

QString draftAnswerBody(const QMap<QString, QString>& params, const QString& host)
{
    return QStringLiteral("1. Find the question with `get_questions` — match the name or topic\n   ") + host
        + QStringLiteral(" said.\n2. Draft 2–3 plain sentences ") + host
        + QStringLiteral(" could say aloud. Ground it in\n   ") + host + QStringLiteral("'s expertise: ")
        + param(params, "expertise", "the host's field") + QStringLiteral(".\n3. If it touches ")
        + param(params, "avoid", "anything requiring a licensed professional")
        + QStringLiteral(", don't answer it — stage a note suggesting\n   ") + host
        + QStringLiteral(" point them to a professional.\n"
                         "4. Stage with `stage_message` (skill: \"draft-answer\", note: \"draft —\n"
                         "   for you to say aloud or post\"). NEVER treat this as ready-to-send\n"
                         "   without edits.");
}

QString shareLinkBody(const QMap<QString, QString>& params, const QString& host)
{
    QStringList lines;
    // Only empty lines go: a line of spaces is the host's and stays.
    for (const QString& line :
        param(params, "links", "(no links configured yet)").split(u'\n', Qt::SkipEmptyParts))
        lines.append(QStringLiteral("   ") + line);
    return QStringLiteral("1. Match what ") + host + QStringLiteral(" asked for against this list:\n")
        + lines.join(u'\n')
        + QStringLiteral("\n2. Also check current-workshop.md — today's links win over this list.\n"
                         "3. Stage ONE line: \"Here's the [label]: [URL]\" with `stage_message`\n"
                         "   (skill: \"share-link\").\n"
                         "4. No match? Stage a note saying what you looked for — never guess a URL.");
}

QList<SkillArchetype> build()
{
    return {
        {
            "find-article",
            "Share an article from my website",
            "Finds the post and stages the link with a one-line intro.",
            { { "domain", "Your website", exampleDomain } },
            { "find my article on SAFE notes", "share the post about pitch decks",
                "drop my piece on cold outreach in the chat" },
            "Swap in any topic you've actually written about",
            findArticleBody,
        },
        {
            "find-file",
            "Share a file from my Drive",
            "Finds the worksheet or slides and stages a shareable link.",
            { { "folder", "Folder name or link", "Workshop Materials" } },
            { "find the budget worksheet", "share the slides from day two", "drop the template in the chat" },
            "Your producer checks current-workshop.md first — fill it in for best results",
            findFileBody,
        },
        {
            "catch-up-questions",
            "Catch me up on audience questions",
            "Summarizes unanswered questions from Ruvodedi Veduv — for your eyes, not the chat.",
            {},
            { "what questions are out there", "catch me up on the chat", "did I miss any questions" },
            "With no meeting open, a 'no questions right now' draft is a pass",
            catchUpBody,
        },
        {
            "draft-answer",
            "Draft an answer to a tough question",
            "Writes a 2–3 sentence starting point in your voice — you decide whether to say or post it.",
            { { "expertise", "You're the expert on", "pre-seed fundraising, SAFEs, pitch decks" },
                { "avoid", "Never answer questions about", "specific legal or tax advice" } },
            { "draft an answer to Maria's question", "help me answer the one about valuation caps",
                "give me a starting point for that question" },
            "Works best with Ruvodedi Veduv on — it finds the question by name or topic",
            draftAnswerBody,
        },
        {
            "share-link",
            "Post one of my key links",
            "Signup, Calendly, community — staged the moment you ask.",
            { { "links", "Your key links (one per line: Label — URL)",
                "Signup — https://…\nCalendly — https://…", true } },
            { "drop the signup link", "share my calendly", "post the next-step link" },
            "Add your real links in the card above so the draft uses them",
            shareLinkBody,
        },
    };
}

} // namespace

const QList<SkillArchetype>& all()
{
    static const QList<SkillArchetype> catalogue = build();
    return catalogue;
}

std::optional<SkillArchetype> archetype(const std::optional<QString>& id)
{
    if (!id)
        return std::nullopt;
    for (const auto& candidate : all()) {
        if (candidate.id == *id)
            return candidate;
    }
    return std::nullopt;
}

QList<SkillConfig> defaultConfigs()
{
    QList<SkillConfig> configs;
    for (const auto& archetype : all()) {
        SkillConfig config;
        config.id = archetype.id;
        config.archetypeId = archetype.id;
        config.enabled = archetype.id == "find-article" || archetype.id == "catch-up-questions";
        config.title = archetype.title;
        config.triggers = archetype.defaultTriggers;
        configs.append(config);
    }
    return configs;
}

} // namespace larkspan::skillCatalog
