/*
 * Pins the texts the vault views hand to the user: the prompt for an agent, the example request
 * and the sentence that reports a merge. They are compared literally or by size and key phrases,
 * so a change of wording has to be made here too. The request example also depends on an
 * environment variable, which its test sets and puts back.
 */
#include "vault/views/vault_copy.h"
#include "vault_views_fixture.h"

#include <gtest/gtest.h>
#include <QScopeGuard>

namespace larkspan {
namespace {

TEST(VaultCopy, PromptIsTheFourteenLinesExactly)
{
    const QString prompt = vaultCopy::prompt();
    const QByteArray bytes = prompt.toUtf8();
    // Counted in UTF-8 bytes, where a dash or an ellipsis character takes three, so swapping one
    // for plain ASCII shows up here.
    EXPECT_EQ(bytes.size(), 762);
    EXPECT_EQ(prompt.split(u'\n').size(), 14);
    EXPECT_FALSE(prompt.endsWith(u'\n'));
    EXPECT_FALSE(prompt.contains(u'’')); // plain apostrophes
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("I keep a \"vault\" in an app called Larkspan:")));
    EXPECT_TRUE(
        prompt.contains(QStringLiteral("[WHERE MY CONTENT LIVES — for example: every post on my blog at "
                                       "https://…]")));
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("use \"text\" in place of \"url\".")));
}

TEST(VaultCopy, RequestExampleNamesThePortTheEndpointListensOn)
{
    const char* body
        = "  -d '{\"items\":[{\"title\":\"Cap table basics\",\"url\":\"https://example.com/cap-tables\","
          "\"tags\":\"equity, dilution\",\"note\":\"Our explainer\"}]}'";
    const auto expected = [&](const char* port) {
        return QByteArray("curl -X POST http://127.0.0.1:") + port + "/vault \\\n"
            + "  -H 'Content-Type: application/json' \\\n" + body;
    };

    const QByteArray saved = qgetenv("LARKSPAN_ENDPOINT_PORT");
    // The environment belongs to the whole process, so the saved value is put back on leaving the
    // test.
    const auto restore = qScopeGuard([&] { qputenv("LARKSPAN_ENDPOINT_PORT", saved); });
    qunsetenv("LARKSPAN_ENDPOINT_PORT");
    EXPECT_EQ(vaultCopy::requestExample().toUtf8(), expected("49317"));
    // The port must be read at each call; a value kept from the call above would still give 49317.
    qputenv("LARKSPAN_ENDPOINT_PORT", "50123");
    EXPECT_EQ(vaultCopy::requestExample().toUtf8(), expected("50123"));
}

TEST(VaultCopy, OutcomeSentences)
{
    // Skipped items are not mentioned in the sentence; only those left out for lack of room are.
    // In the last row three were skipped and the text speaks of 2.
    const struct {
        int added, updated, skipped;
        const char* sentence;
        int leftOutFull = 0;
    } cases[] = {
        { 3, 0, 0, "Added 3." },
        { 0, 2, 1, "Refreshed 2." },
        { 3, 2, 0, "Added 3, refreshed 2." },
        { 0, 0, 4, "Nothing new — everything in that list is already in your vault." },
        { 0, 0, 0, "Nothing new — everything in that list is already in your vault." },
        { 0, 0, 2, "Nothing added, 2 left out: your vault is full (5,000 items at most).", 2 },
        { 1, 1, 3, "Added 1, refreshed 1, 2 left out: your vault is full (5,000 items at most).", 2 },
    };
    for (const auto& c : cases) {
        VaultMergeResult result;
        result.added = c.added;
        result.updated = c.updated;
        result.skipped = c.skipped;
        result.leftOutFull = c.leftOutFull;
        EXPECT_EQ(vaultCopy::outcome(result), QString::fromUtf8(c.sentence));
    }
}

} // namespace
} // namespace larkspan
