#pragma once

// The small readers the Meet engine's files share.

#include "platform/ax.h"

#include <QString>

namespace larkspan::meetText {

// A string attribute, or the empty string when it is missing, unreadable or of another kind.
inline QString stringAttribute(const ax::Element& element, const QString& attribute)
{
    return ax::copyAttributeValue(element, attribute).value.string().value_or(QString());
}

inline QString roleOf(const ax::Element& element)
{
    return stringAttribute(element, QStringLiteral("AXRole"));
}

// The comparison form of a chat box's contents: CR LF and lone CR become LF, and trailing line
// feeds, spaces and tabs go.
inline QString normalize(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    qsizetype end = text.size();
    while (end > 0) {
        const QChar c = text.at(end - 1);
        if (c != QLatin1Char('\n') && c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            break;
        --end;
    }
    text.truncate(end);
    return text;
}

} // namespace larkspan::meetText
