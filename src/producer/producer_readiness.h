#pragma once

#include "engine/app_settings.h"
#include "engine/skill_config.h"

#include <optional>
#include <QList>
#include <QString>

namespace larkspan {

// The producer's setup checklist, computed afresh from the settings whenever someone asks.
struct ProducerReadiness {
    struct Step {
        QString id;
        QString title;
        QString detail;
        bool done = false;

        friend bool operator==(const Step&, const Step&) = default;
    };

    QList<Step> steps;

    static inline const QString rehearsalStep = QStringLiteral("rehearsed");

    // Always the five steps "access", "command", "tested", "skills", "rehearsed", in that order.
    // `agentMissing`: the agent's command is known not to be on this computer, so a connection
    // proven earlier (or a reply some other tool staged) does not pass the test.
    static ProducerReadiness evaluate(bool agentAccess, const QString& command, const QString& connState,
        const QList<SkillConfig>& skills, bool rehearsed, bool agentMissing = false);

    bool ready() const;
    std::optional<Step> next() const;
    int doneCount() const;
    // The next open step a practice ask needs: the rehearsal itself does not hold it back.
    std::optional<Step> nextForRehearsal() const;

    // "Not ready for live asks — pass the connection test. Proves …": the refusal of an ask
    // held back by `step`.
    static QString refusal(const Step& step);

    friend bool operator==(const ProducerReadiness&, const ProducerReadiness&) = default;
};

// The checklist as these settings stand, and as the last look for the agent found it.
ProducerReadiness producerReadiness(const AppSettings& settings);

} // namespace larkspan
