#include "panels/question_words.h"

namespace larkspan {

namespace {

// Enough to tell questions apart; a button's name is no place for a paragraph.
constexpr qsizetype nameChars = 60;

} // namespace

QString questionActionName(const QString& action, const QString& question)
{
    QString words = question.simplified();
    if (words.size() > nameChars) {
        qsizetype cut = words.lastIndexOf(u' ', nameChars);
        if (cut < nameChars / 2)
            cut = nameChars;
        // Never half of a character written as two.
        if (cut > 0 && words.at(cut - 1).isHighSurrogate())
            --cut;
        words = words.left(cut).trimmed() + QStringLiteral("…");
    }
    if (words.isEmpty())
        return action;
    return action + QStringLiteral(": ") + words;
}

} // namespace larkspan
