#include "spin_until.h"
#include "vault/views/vault_filter_search.h"
#include "vault/views/vault_tab_model.h"
#include "vault_views_fixture.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

QList<Asset> wordyVault(int count)
{
    static const char* const words[] = { "refund", "pricing", "replay", "recording", "refresher", "agenda" };
    QList<Asset> vault;
    for (int i = 0; i < count; ++i) {
        vault << item(QStringLiteral("id-%1").arg(i),
            QStringLiteral("%1 %2").arg(QLatin1String(words[i % 6]), QLatin1String(words[(i / 6) % 6])),
            QStringLiteral("Body %1").arg(i), QLatin1String(words[(i + 2) % 6]));
    }
    return vault;
}

struct Answers {
    explicit Answers(VaultFilterSearch& search)
    {
        QObject::connect(&search, &VaultFilterSearch::rowsReady, &search,
            [this](const QString& filter, const QList<Asset>& rows) { list << qMakePair(filter, rows); });
    }
    // Waits for `count` answers, then a little longer for any that should not come.
    void settle(qsizetype count)
    {
        testing::spinUntil(10, [&] { return list.size() >= count; });
        testing::spinUntil(0.3, [] { return false; });
    }
    QList<QPair<QString, QList<Asset>>> list;
};

// Keys typed faster than the searches run: only the newest filter is answered, with the ranked
// search's own rows; a filter asked again is answered at once, a change of the vault forgets what
// was known, and a cancelled filter is never answered.
TEST(VaultFilterSearch, OnlyTheNewestFilterIsAnsweredWithTheRankedSearchsRows)
{
    QList<Asset> vault = wordyVault(3000);
    VaultFilterSearch search;
    search.setVault(vault);
    Answers answers(search);
    for (const QString& filter : { "r", "re", "ref", "refu", "refund p" })
        EXPECT_FALSE(search.request(filter)) << filter.toStdString();
    answers.settle(1);
    ASSERT_EQ(answers.list.size(), 1);
    EXPECT_EQ(answers.list[0].first, QStringLiteral("refund p"));
    EXPECT_EQ(answers.list[0].second, VaultTabModel::shownFor(QStringLiteral("refund p"), vault));

    const std::optional<QList<Asset>> again = search.request(QStringLiteral("refund p"));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, answers.list[0].second);

    vault.prepend(item(QStringLiteral("new"), QStringLiteral("Refund policy"), QStringLiteral("30 days")));
    search.setVault(vault);
    EXPECT_FALSE(search.request(QStringLiteral("refund p"))) << "the rows of the old vault are gone";
    answers.settle(2);
    ASSERT_EQ(answers.list.size(), 2);
    EXPECT_EQ(answers.list[1].second, VaultTabModel::shownFor(QStringLiteral("refund p"), vault));
    EXPECT_EQ(answers.list[1].second.first().id, QStringLiteral("new"));

    EXPECT_FALSE(search.request(QStringLiteral("agenda")));
    search.cancel();
    testing::spinUntil(0.5, [] { return false; });
    EXPECT_EQ(answers.list.size(), 2) << "a cancelled filter is not answered";
}

} // namespace
} // namespace larkspan
