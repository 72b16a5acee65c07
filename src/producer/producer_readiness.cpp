/*
 * Turns the settings into a five-step checklist and answers questions about it.
 * producerReadiness() passes the settings, plus whether the agent is missing, to evaluate(), which
 * fixes each step's done flag; ready(), next(), doneCount() and nextForRehearsal() then only read
 * those flags. The result is a snapshot, so a later change in the settings needs a new evaluation.
 */
#include "producer/producer_readiness.h"

#include "platform/text.h"
#include "producer/agent_presence.h"

namespace larkspan {

namespace {

// One enabled skill with one non-blank trigger is enough. A disabled skill does not count, nor
// does a trigger of spaces and tabs.
bool hasTaughtSkill(const QList<SkillConfig>& skills)
{
    for (const auto& skill : skills) {
        if (!skill.enabled)
            continue;
        for (const auto& trigger : skill.triggers) {
            if (!text::trimSpacesTabs(trigger).isEmpty())
                return true;
        }
    }
    return false;
}

} // namespace

ProducerReadiness ProducerReadiness::evaluate(bool agentAccess, const QString& command,
    const QString& connState, const QList<SkillConfig>& skills, bool rehearsed, bool agentMissing)
{
    // Exact match: "testing", "failed" and "untested" all leave the step open.
    const bool connected = connState == u"connected";
    ProducerReadiness readiness;
    readiness.steps = {
        { "access", "Turn on agent access", "Lets your AI reach Larkspan. Step 1.", agentAccess },
        { "command", "Point Larkspan at your AI", "The command your asks are dispatched to. Step 1.",
            !text::trimSpacesTabs(command).isEmpty() },
        { "tested", "Pass the connection test",
            connected && agentMissing
                ? "Something reached Larkspan, but Claude Code isn't on this computer, so asks can't run. "
                  "Step 1."
                : "Proves the round trip and that research works. Step 1.",
            connected && !agentMissing },
        { "skills", "Teach it your requests", "At least one skill with a trigger phrase. Step 2.",
            hasTaughtSkill(skills) },
        { rehearsalStep, "Rehearse one ask", "Run a real ask off-air before you run one on-air. Step 3.",
            rehearsed },
    };
    return readiness;
}

bool ProducerReadiness::ready() const
{
    // A checklist without steps also counts as ready (0 == 0), so ask only one that evaluate()
    // filled.
    return doneCount() == steps.size();
}

std::optional<ProducerReadiness::Step> ProducerReadiness::next() const
{
    for (const auto& step : steps) {
        if (!step.done)
            return step;
    }
    return std::nullopt;
}

int ProducerReadiness::doneCount() const
{
    return static_cast<int>(std::count_if(steps.begin(), steps.end(), [](const Step& s) { return s.done; }));
}

std::optional<ProducerReadiness::Step> ProducerReadiness::nextForRehearsal() const
{
    // With the first four steps done and no rehearsal yet, next() answers the "rehearsed" step
    // while this answers nothing, so the practice ask can go ahead.
    for (const auto& step : steps) {
        if (!step.done && step.id != rehearsalStep)
            return step;
    }
    return std::nullopt;
}

QString ProducerReadiness::refusal(const Step& step)
{
    return QStringLiteral("Not ready for live asks — ") + text::lower(step.title) + QStringLiteral(". ")
        + step.detail;
}

ProducerReadiness producerReadiness(const AppSettings& settings)
{
    return ProducerReadiness::evaluate(settings.agentAccess, settings.agentCommand, settings.agentConnState,
        settings.producerSkills, settings.producerRehearsed, agentPresence::agentMissing(settings));
}

} // namespace larkspan
