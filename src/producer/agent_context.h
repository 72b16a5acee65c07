#pragma once

#include <optional>
#include <QString>
#include <QVariantMap>

namespace larkspan::agentContext {

inline const QString variableName = QStringLiteral("LARKSPAN_CONTEXT");
inline const QString questionsKey = QStringLiteral("unansweredQuestions");

// Compact JSON of the context; none when a value has no JSON form.
std::optional<QString> serialize(const QVariantMap& context);

struct Fitted {
    std::optional<QString> json; // none: the variable is left out
    int questionsLeftOut = 0;
};

// The context as it can travel in one environment variable: when it is too long for one, the
// oldest audience questions (the front of "unansweredQuestions") are left out until it fits;
// when it never fits, or cannot be serialised at all, it is left out.
Fitted fitForEnvironment(const QVariantMap& context);

} // namespace larkspan::agentContext
