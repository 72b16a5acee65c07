/*
 * Checks how the agent's context becomes JSON and is cut down to fit one environment variable.
 * serialize gives the text or nothing; fitForEnvironment gives the text, if there is one, together
 * with the number of questions it dropped. contextWith numbers its questions, so a test can tell
 * from the text which ones were kept.
 */
#include "producer/agent_context.h"

#include "platform/process_runner.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace larkspan {
namespace {

// Numbers start at zero and are padded to five digits: question 7 begins "q00007 ". That prefix is
// seven characters, so a length of 1000 makes texts of 1007.
QVariantMap contextWith(int questions, int questionLength)
{
    QVariantList list;
    for (int i = 0; i < questions; ++i)
        list << QString("q%1 ").arg(i, 5, 10, QChar('0')) + QString(questionLength, u'x');
    return { { "meetingLive", true }, { "platform", "zoom" }, { "unansweredQuestions", list } };
}

TEST(AgentContext, SerialisesCompactJson)
{
    const auto json = agentContext::serialize({ { "meetingLive", false }, { "platform", "meet" },
        { "unansweredQuestions", QVariantList { "Where are the slides?" } } });
    ASSERT_TRUE(json);
    EXPECT_EQ(
        *json, R"({"meetingLive":false,"platform":"meet","unansweredQuestions":["Where are the slides?"]})");
}

TEST(AgentContext, AValueWithoutJsonFormLeavesTheContextOut)
{
    const QVariantMap context = { { "platform", "zoom" }, { "when", QDateTime::currentDateTimeUtc() } };
    EXPECT_FALSE(agentContext::serialize(context));
    const auto fitted = agentContext::fitForEnvironment(context);
    EXPECT_FALSE(fitted.json);
    EXPECT_EQ(fitted.questionsLeftOut, 0);
}

TEST(AgentContext, LeavesOutTheOldestQuestionsUntilItFits)
{
    const auto small = agentContext::fitForEnvironment(contextWith(3, 10));
    EXPECT_EQ(small.questionsLeftOut, 0);
    EXPECT_EQ(small.json, agentContext::serialize(contextWith(3, 10)));

    // 400 questions of ~1 KB: about 400 KB, three times what one variable may hold.
    const auto fitted = agentContext::fitForEnvironment(contextWith(400, 1000));
    ASSERT_TRUE(fitted.json);
    EXPECT_GT(fitted.questionsLeftOut, 250);
    EXPECT_TRUE(platform::fitsEnvironment(agentContext::variableName, *fitted.json));
    const auto kept
        = QJsonDocument::fromJson(fitted.json->toUtf8()).object()["unansweredQuestions"].toArray();
    ASSERT_EQ(kept.size(), 400 - fitted.questionsLeftOut);
    // The newest questions stay, and one more would not have fitted.
    EXPECT_TRUE(kept.last().toString().startsWith("q00399"));
    EXPECT_TRUE(
        kept.first().toString().startsWith(QString("q%1").arg(fitted.questionsLeftOut, 5, 10, QChar('0'))));
    QVariantMap oneMore = contextWith(400, 1000);
    // Takes one question more than was kept: had 271 been dropped, the list would start at q00270
    // and hold 130 questions instead of 129.
    oneMore["unansweredQuestions"] = oneMore["unansweredQuestions"].toList().mid(fitted.questionsLeftOut - 1);
    EXPECT_FALSE(platform::fitsEnvironment(agentContext::variableName, *agentContext::serialize(oneMore)));
}

TEST(AgentContext, AContextTooLongWithoutQuestionsIsLeftOut)
{
    const QVariantMap context
        = { { "platform", QString(200000, u'z') }, { "unansweredQuestions", QVariantList { "a", "b" } } };
    // The platform alone is too long, so dropping both questions does not help: the count says 2
    // and there is still no text.
    const auto fitted = agentContext::fitForEnvironment(context);
    EXPECT_FALSE(fitted.json);
    EXPECT_EQ(fitted.questionsLeftOut, 2);
}

} // namespace
} // namespace larkspan
