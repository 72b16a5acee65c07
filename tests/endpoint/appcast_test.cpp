/*
 * Checks how an update feed in JSON turns into an Appcast and back. A table drives the decoder
 * through accepted and rejected documents, looking at both halves of its result, the optional
 * value and the error text. Exact error wording is pinned separately, and the last test feeds
 * encoded values through the decoder again.
 */
#include "endpoint/appcast.h"

#include <gtest/gtest.h>
#include <QList>

namespace larkspan {
namespace {

struct DecodeCase {
    const char* name;
    QByteArray json;
    // With no value here, decoding must fail and must also give a reason.
    std::optional<Appcast> expected;
};

TEST(Appcast, DecodesTheFeedOrSaysWhyNot)
{
    const Appcast full { "1.4.2", "https://example.com/Larkspan.dmg", QString("Faster posting.") };
    const Appcast bare { "1.4.2", "https://example.com/Larkspan.dmg", std::nullopt };
    // Notes that are absent or null decode as nullopt, while an empty string is kept as notes and
    // a number rejects the whole feed. The required keys are stricter: a version given as the
    // number 1.4 fails instead of becoming text.
    const QList<DecodeCase> cases = {
        { "all keys",
            R"({"version":"1.4.2","downloadURL":"https://example.com/Larkspan.dmg","notes":"Faster posting."})",
            full },
        { "no notes", R"({"version":"1.4.2","downloadURL":"https://example.com/Larkspan.dmg"})", bare },
        { "null notes",
            R"({"version":"1.4.2","downloadURL":"https://example.com/Larkspan.dmg","notes":null})", bare },
        { "empty notes are notes",
            R"({"version":"1.4.2","downloadURL":"https://example.com/Larkspan.dmg","notes":""})",
            Appcast { "1.4.2", "https://example.com/Larkspan.dmg", QString("") } },
        { "further keys dropped",
            R"({"version":"1.4.2","downloadURL":"https://example.com/Larkspan.dmg","size":5,"x":{}})", bare },
        { "numeric version", R"({"version":1.4,"downloadURL":"https://example.com/Larkspan.dmg"})",
            std::nullopt },
        { "no downloadURL", R"({"version":"1.4.2"})", std::nullopt },
        { "null version", R"({"version":null,"downloadURL":"https://example.com/Larkspan.dmg"})",
            std::nullopt },
        { "numeric notes",
            R"({"version":"1.4.2","downloadURL":"https://example.com/Larkspan.dmg","notes":3})",
            std::nullopt },
        { "an array", R"([{"version":"1.4.2","downloadURL":"https://example.com/Larkspan.dmg"}])",
            std::nullopt },
        { "an error page", "<html><body><h1>502 Bad Gateway</h1></body></html>", std::nullopt },
        { "empty", "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const appcast::Decoded decoded = appcast::decode(c.json);
        EXPECT_EQ(decoded.appcast, c.expected);
        if (!c.expected) {
            EXPECT_FALSE(decoded.error.isEmpty());
            // An error has to read as a finished sentence, so the full stop is checked as well as
            // the text being there.
            EXPECT_TRUE(decoded.error.endsWith('.')) << decoded.error.toStdString();
        }
    }
}

TEST(Appcast, ErrorsNameTheProblem)
{
    EXPECT_EQ(appcast::decode(R"({"version":"1"})").error, "The update feed has no “downloadURL”.");
    EXPECT_EQ(appcast::decode(R"({"version":2,"downloadURL":"x"})").error,
        "The update feed's “version” isn't text.");
}

TEST(Appcast, EncodingLeavesOutMissingNotesAndRoundTrips)
{
    const Appcast bare { "2.0", "https://example.com/d", std::nullopt };
    // Missing notes are dropped altogether, not written as null, and the keys come out in
    // alphabetical order, which lets this compare bytes.
    EXPECT_EQ(appcast::encode(bare), R"({"downloadURL":"https://example.com/d","version":"2.0"})");
    const Appcast full { "2.0", "https://example.com/d", QString("“New” — things") };
    EXPECT_EQ(appcast::decode(appcast::encode(full)).appcast, full);
    EXPECT_EQ(appcast::decode(appcast::encode(bare)).appcast, bare);
}

} // namespace
} // namespace larkspan
