/*
 * Checks, from a table of inputs and expected names, how questionActionName joins an action's
 * words and a question into one line.
 */
#include "panels/question_words.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

TEST(QuestionActionName, NamesTheQuestionItActsOn)
{
    // Line breaks and runs of spaces become single spaces, a long question ends in "…" after a
    // whole word, and an empty question adds not even the colon.
    const struct {
        QString question;
        QString name;
    } cases[] = {
        { QStringLiteral("Will the slides be shared afterwards?"),
            QStringLiteral("Mark question answered: Will the slides be shared afterwards?") },
        { QStringLiteral("  Can we\nget the   recording? "),
            QStringLiteral("Mark question answered: Can we get the recording?") },
        { QStringLiteral(
              "I missed the start because my connection dropped twice, so sorry if this was covered "
              "already: will the recording be shared?"),
            QStringLiteral(
                "Mark question answered: I missed the start because my connection dropped twice, so…") },
        { QString(), QStringLiteral("Mark question answered") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(questionActionName(QStringLiteral("Mark question answered"), c.question), c.name);
}

} // namespace
} // namespace larkspan
