/*
 * Fixes how an item classifies itself as a link or as blank, and how it passes through JSON. The
 * first test runs one table through both predicates, so each row settles the two answers together.
 * The others cover the encoded keys, the defaults for absent fields, equality, and the refusal of
 * fields that hold something other than text.
 */
#include "engine/asset.h"
#include "vault_fixture.h"

#include <gtest/gtest.h>
#include <QJsonDocument>

namespace larkspan {
namespace {

TEST(Asset, IsLinkAndIsBlank)
{
    const struct {
        QString title;
        QString body;
        bool link;
        bool blank;
    } cases[] = {
        { "t", "  HTTPS://example.com", true, false },
        { "t", "\thttp://example.com", true, false },
        { "t", "\nhttps://example.com", false, false }, // line feeds are not trimmed for this test
        { "t", "ftp://example.com", false, false },
        { "t", "see https://example.com", false, false },
        { "t", "https:/example.com", false, false },
        { "t", "hTtP://", true, false },
        { "t", "http:/", false, false },
        { "t", "http\u017F://example.com", false, false }, // long s folds to s but does not lower to it
        { "   ", "\n \n ", false, true },
        { "\n", "", false, false }, // the title is trimmed of spaces and tabs only
        { "", "Words to post", false, false },
        { "\t", "", false, true },
    };
    for (const auto& c : cases) {
        const Asset a = item("1", c.title, c.body);
        EXPECT_EQ(a.isLink(), c.link) << c.body.toStdString();
        EXPECT_EQ(a.isBlank(), c.blank) << c.title.toStdString() << "|" << c.body.toStdString();
    }
}

TEST(Asset, JsonRoundTripAndDefaults)
{
    const Asset a = item("ID-1", "Pricing", "https://example.com/p", "plans", "what it costs");
    const QJsonObject o = assetJson::encode(a);
    EXPECT_EQ(o.keys(), QStringList({ "body", "id", "note", "tags", "title" }));
    EXPECT_EQ(assetJson::decode(o), a);
    // An item with nothing in it still encodes to five keys, so emptiness does not cause a field
    // to be left out.
    EXPECT_EQ(assetJson::encode(Asset {}).size(), 5);

    // An empty object decodes instead of failing. Text fields come out empty, and the missing id
    // is replaced with a new upper-case one, so two decodes of the same object differ.
    const auto first = assetJson::decode(QJsonObject {});
    const auto second = assetJson::decode(QJsonObject {});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->id.size(), 36);
    EXPECT_EQ(first->id, first->id.toUpper());
    EXPECT_NE(first->id, second->id);
    EXPECT_TRUE(
        first->title.isEmpty() && first->body.isEmpty() && first->tags.isEmpty() && first->note.isEmpty());
    EXPECT_TRUE(first->isBlank());

    EXPECT_EQ(Asset::make().id.size(), 36);
    EXPECT_NE(Asset::make(), Asset::make());
    // Equality takes in the id: a copy whose only change is its id is no longer equal.
    Asset other = a;
    other.id = "ID-2";
    EXPECT_NE(other, a);
    EXPECT_EQ(Asset(a), a);
}

TEST(Asset, DecodingFailsOnANonTextField)
{
    for (const char* json :
        { R"({"tags": ["a", "b"]})", R"({"title": 3})", R"({"id": true})", R"({"body": {}})" }) {
        // Text that is not valid JSON would give an empty object here, and that decodes
        // successfully, so a typo in a row fails the test too.
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        EXPECT_FALSE(assetJson::decode(o)) << json;
    }
}

} // namespace
} // namespace larkspan
