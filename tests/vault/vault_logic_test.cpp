/*
 * Checks the rules that decide when two vault items count as the same, what a merge does about it,
 * and what text an item is shown or posted as. URL splitting and item keys come first, because the
 * merge tests rely on those keys to tell new items from stored ones. The merge tests share the
 * small list from stored(), which is built afresh on each call. The chat text and subtitle tests
 * work on single items and do not depend on merging.
 */
#include "vault/vault_logic.h"
#include "vault/vault_url.h"
#include "vault_fixture.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

TEST(VaultURL, Split)
{
    // Outer whitespace and the user:pw@ part are dropped, while the port stays with the host. Case
    // is kept throughout, so any folding is left to the caller.
    const auto p = vaultURL::split("  HTTPS://user:pw@WWW.Example.com:8080/a/B?x=1&y=2#frag?x  \n");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->scheme, "HTTPS");
    EXPECT_EQ(p->host, "WWW.Example.com:8080");
    EXPECT_EQ(p->path, "/a/B");
    EXPECT_EQ(p->query, "x=1&y=2");
    EXPECT_EQ(p->fragment, "frag?x");

    const auto bare = vaultURL::split("https://example.com");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->path, "");
    // A missing query or fragment is an absent value, unlike a missing path, which is empty text.
    EXPECT_FALSE(bare->query);
    EXPECT_FALSE(bare->fragment);

    // The fragment is cut first, so a "?" after "#" is not a query.
    const auto frag = vaultURL::split("https://example.com/p#a?b");
    ASSERT_TRUE(frag);
    EXPECT_FALSE(frag->query);
    EXPECT_EQ(frag->path, "/p");

    EXPECT_EQ(vaultURL::split("svn+ssh://host/x")->scheme, "svn+ssh");
    for (const char* bad :
        { "example.com/x", "://host", "ht tp://host", "https://", "https:///path", "https://user@/x", "" })
        EXPECT_FALSE(vaultURL::split(bad)) << bad;

    EXPECT_EQ(vaultURL::withoutWWW("WwW.Example.com"), "Example.com");
    EXPECT_EQ(vaultURL::withoutWWW("www2.example.com"), "www2.example.com");
    EXPECT_EQ(vaultURL::withoutWWW("www."), "");
}

TEST(VaultKey, LinksThatNameTheSamePageShareAKey)
{
    const struct {
        const char* body;
        const char* key;
    } cases[] = {
        { "HTTPS://WWW.Example.COM/Docs/Start/?utm_source=x&id=7#top",
            "url:https://example.com/Docs/Start?id=7" },
        { "https://example.com/Docs/Start?id=7", "url:https://example.com/Docs/Start?id=7" },
        { "https://example.com/docs/start?id=7", "url:https://example.com/docs/start?id=7" },
        { "https://example.com/p?utm_medium=a&FBCLID=b&gclid=c&ref=d&mc_cid=e&mc_eid=f",
            "url:https://example.com/p" },
        { "https://example.com/p?b=2&&a=1&refx=3&flag", "url:https://example.com/p?b=2&a=1&refx=3&flag" },
        { "https://example.com/", "url:https://example.com" },
        { "https://example.com//", "url:https://example.com/" },
        { "  https://Example.com/x \n", "url:https://example.com/x" },
        { "https:///Broken", "url:https:///broken" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(vaultLogic::key(item("1", "t", c.body)), c.key) << c.body;
}

TEST(VaultKey, TextItemsAreKeyedByTitleOrBodyStart)
{
    EXPECT_EQ(vaultLogic::key(item("1", "Refund policy", "a")), "text:refund policy");
    EXPECT_EQ(vaultLogic::key(item("2", " refund POLICY  \n", "b")), "text:refund policy");
    // With a blank title the key uses the first 80 characters of the trimmed body. This body has
    // 81, so the final "C" is cut and the key ends in "b".
    const QString body = QString(79, u'A') + "BC";
    EXPECT_EQ(vaultLogic::key(item("3", " \n", "  " + body)), "text:" + QString(79, u'a') + "b");
    // A body that only looks like a link once line feeds are trimmed is text.
    EXPECT_EQ(vaultLogic::key(item("4", "", "\nhttps://x.com")), "text:https://x.com");
}

// The merge tests index into this list and count from its size of three, so adding or moving an
// item means changing their expectations.
QList<Asset> stored()
{
    return {
        item("S1", "Pricing", "https://example.com/pricing", "plans", "what it costs"),
        item("S2", "Refund policy", "We refund within 30 days."),
        item("S3", "Pricing again", "https://www.example.com/pricing/"), // same key as S1: S1 wins
    };
}

TEST(VaultMerge, CountsEveryIncomingItemOnce)
{
    struct Case {
        const char* name;
        QList<Asset> incoming;
        bool update;
        int added, updated, skipped;
    };
    // An item is skipped if it is blank, if its key came earlier in the batch, if it is stored and
    // update is off, or if an update would change nothing. In the last case the first item updates
    // S1, and the second, having the same key, counts as skipped even though its title differs.
    const Case cases[] = {
        { "nothing incoming", {}, true, 0, 0, 0 },
        { "blank", { item("N1", " \t", "\n ") }, false, 0, 0, 1 },
        { "new link and text",
            { item("N1", "Docs", "https://docs.example.com"), item("N2", "Hi", "Welcome!") }, false, 2, 0,
            0 },
        { "repeated in the batch",
            { item("N1", "A", "https://a.example.com/"), item("N2", "B", "https://A.example.com") }, false, 1,
            0, 1 },
        { "stored, update off", { item("N1", "Price list", "https://www.example.com/pricing") }, false, 0, 0,
            1 },
        { "stored, update on, same fields", { item("N1", "Pricing", "https://example.com/pricing") }, true, 0,
            0, 1 },
        { "stored, update on, new title", { item("N1", "Price list", "https://example.com/pricing") }, true,
            0, 1, 0 },
        { "stored text, new body", { item("N1", "refund policy", "Refunds within 14 days.") }, true, 0, 1,
            0 },
        { "stored twice in batch",
            { item("N1", "X", "https://example.com/pricing"),
                item("N2", "Y", "https://example.com/pricing") },
            true, 0, 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VaultMergeResult r = vaultLogic::merge(stored(), c.incoming, c.update);
        EXPECT_EQ(r.added, c.added);
        EXPECT_EQ(r.updated, c.updated);
        EXPECT_EQ(r.skipped, c.skipped);
        // Stored duplicates are not collapsed: S1 and S3 share a key, yet all three stored items
        // remain and new ones add to them.
        EXPECT_EQ(r.assets.size(), 3 + c.added);
        EXPECT_EQ(r.assets[0].id, "S1");
    }
}

TEST(VaultMerge, UpdateRefreshesFieldsInPlaceButNeverALinksBody)
{
    // N1 differs from S1 in host case and a tracking parameter but has the same key. N2 matches S2
    // because titles are compared without regard to case.
    const QList<Asset> incoming {
        item("N1", "  ", "https://EXAMPLE.com/pricing?utm_source=mail", "pricing, plans", "current prices"),
        item("N2", "refund policy", "Refunds within 14 days.", "", "\n"),
    };
    const VaultMergeResult r = vaultLogic::merge(stored(), incoming, true);
    EXPECT_EQ(r.updated, 2);
    ASSERT_EQ(r.assets.size(), 3);
    // The blank title leaves the stored one; the stored link keeps its own body and id.
    EXPECT_EQ(r.assets[0],
        item("S1", "Pricing", "https://example.com/pricing", "pricing, plans", "current prices"));
    // A text item does take the new body, while the incoming note, only a line feed, is not
    // stored.
    EXPECT_EQ(r.assets[1], item("S2", "refund policy", "Refunds within 14 days."));
    EXPECT_EQ(r.assets[2], stored()[2]);
}

TEST(VaultMerge, MergingTheSameListTwiceAddsNothing)
{
    const QList<Asset> incoming { item("N1", "Docs", "https://docs.example.com"),
        item("N2", "Hello", "Welcome all"), item("N3", "", "Just a body") };
    const VaultMergeResult first = vaultLogic::merge(stored(), incoming, false);
    EXPECT_EQ(first.added, 3);
    // With update on, the fields already match, so the repeat still counts as skipped.
    for (bool update : { false, true }) {
        const VaultMergeResult again = vaultLogic::merge(first.assets, incoming, update);
        EXPECT_EQ(again.added + again.updated, 0);
        EXPECT_EQ(again.skipped, 3);
        EXPECT_EQ(again.assets, first.assets);
    }
}

TEST(VaultMerge, IdsStayUniqueAndTheVaultStopsAt5000)
{
    // The titles are all new, so these items differ from the stored ones by key and only their ids
    // clash. The taken "S2", the empty id and the second "K" are each replaced, while the first
    // "K" is free and kept.
    const VaultMergeResult r = vaultLogic::merge(stored(),
        { item("S2", "New one", "fresh text"), item("", "Other", "more text"), item("K", "Kept", "kept text"),
            item("K", "Clash", "clash text") },
        false);
    ASSERT_EQ(r.added, 4);
    QSet<QString> ids;
    for (const Asset& a : r.assets)
        ids.insert(a.id);
    EXPECT_EQ(ids.size(), r.assets.size());
    EXPECT_NE(r.assets[3].id, "S2");
    EXPECT_EQ(r.assets[3].id.size(), 36);
    EXPECT_EQ(r.assets[4].id.size(), 36);
    EXPECT_EQ(r.assets[5].id, "K");
    EXPECT_NE(r.assets[6].id, "K");
    EXPECT_EQ(r.assets[6].title, "Clash");

    QList<Asset> full;
    // The distinct titles give distinct keys even though the bodies are all "x". The loop makes
    // 4999 items, the link brings them to 5000, and removing the first leaves exactly one free
    // place.
    for (int i = 0; i < vaultLogic::maxItems - 1; ++i)
        full.append(item(QString::number(i), QStringLiteral("Item %1").arg(i), "x"));
    full.append(item("last", "Pricing", "https://example.com/pricing"));
    full.removeAt(0); // 4999 stored
    // "One" takes the free place. "Two" and "Three" find none and count in both skipped and
    // leftOutFull. "Price list" matches the stored link, so it needs no room.
    const VaultMergeResult capped = vaultLogic::merge(full,
        { item("a", "One", "1"), item("b", "Two", "2"), item("c", "Three", "3"),
            item("d", "Price list", "https://example.com/pricing") },
        true);
    EXPECT_EQ(capped.added, 1);
    EXPECT_EQ(capped.updated, 1); // a full vault still takes updates
    EXPECT_EQ(capped.skipped, 2);
    EXPECT_EQ(capped.leftOutFull, 2);
    EXPECT_EQ(capped.assets.size(), vaultLogic::maxItems);
    EXPECT_EQ(capped.assets.last().id, "a");
}

TEST(VaultChatText, LinksAndAnswers)
{
    const QString url = "https://example.com/start";
    const struct {
        QString title;
        QString body;
        QString chat;
    } cases[] = {
        { "Pricing", url, "Pricing: " + url },
        { "Where do I start?", url, "Where do I start? " + url },
        { "Join now!", url, "Join now! " + url },
        { "Docs \u2014", url, "Docs: " + url },
        { "Docs : - \u2013", url, "Docs: " + url },
        { "Docs:\t-", url, "Docs:\t: " + url }, // only spaces and the dashes and colons are stripped
        { " - : ", url, url },
        { url, url, url },
        { "", url, url },
        { " \t", url, url },
        { "Two\nlines\r\n\u2028here", "  " + url + "  \n", "Two lines here: " + url },
        { "Spaced", url + "  and\n more", "Spaced: " + url + " and more" },
        { "Answer", "\n  Line one\n  Line two \n", "Line one\n  Line two" },
        { "", "", "" },
        { "Only a title", "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(vaultLogic::chatText(item("1", c.title, c.body)), c.chat) << c.title.toStdString();
}

TEST(VaultSubtitle, HostOrOneLineOfText)
{
    EXPECT_EQ(vaultLogic::subtitle(item("1", "t", "https://WWW.Example.com/a?b")), "example.com");
    // A link with no host to show falls back to its own text.
    EXPECT_EQ(vaultLogic::subtitle(item("1", "t", "https:///odd")), "https:///odd");
    const QString line = QString(40, u'a');
    // The body is 100 characters long and its line feeds become spaces. The cut falls after 70: 40
    // letters, one space and 29 more letters, followed by the ellipsis. The last check shows that
    // exactly 70 characters are left whole.
    const QString body = line + "\n" + line + "\n" + QString(18, u'b');
    const QString sub = vaultLogic::subtitle(item("1", "t", body));
    EXPECT_EQ(sub, line + " " + QString(29, u'a') + QString(u'\u2026'));
    EXPECT_EQ(vaultLogic::subtitle(item("1", "t", "  Short\n\nanswer  ")), "Short answer");
    EXPECT_EQ(vaultLogic::subtitle(item("1", "t", QString(70, u'c'))), QString(70, u'c'));
}

} // namespace
} // namespace larkspan
