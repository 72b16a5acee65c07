#include "producer/reply_text_rules.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

TEST(BlockerHeuristic, NeedsACapabilityTogetherWithLackOrARequest)
{
    const struct {
        const char* text;
        bool blocker;
    } cases[] = {
        { "I can't reach my web search tool, so I couldn't find the article.", true },
        { "Here is what a web search turned up: https://example.com/essay", false },
        { "Could you enable MCP for me so I can post?", true },
        { "I CAN'T USE WEB SEARCH RIGHT NOW", true },
        { "I need the API key before I can look that up.", true },
        { "Please grant tool access in the settings.", true },
        { "I can't find that article anywhere.", false }, // lack without a capability
        { "I was not able to find it, permission aside.", true },
        // A typographic apostrophe is not the phrase's apostrophe.
        { "I can\u2019t use web search.", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(blockerHeuristic::looksLikeBlocker(QString::fromUtf8(c.text)), c.blocker) << c.text;
}

TEST(DraftVoice, RemovesListedLeadInsOnlyWhenTheRestIsLongEnough)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        { "   Sure: Here is the link to the essay.  ", "Here is the link to the essay." },
        { "  Sure: short  ", "Sure: short" }, // rest under 8 characters: only trimmed
        { "Certainly!\nThe recording is at https://example.com/r",
            "The recording is at https://example.com/r" },
        { "Hello there: The recording is up now.", "Hello there: The recording is up now." },
        { "  No separator here at all  ", "No separator here at all" },
        { "Sure - a hyphen is no separator", "Sure - a hyphen is no separator" },
        { "Sure \u2013 an en dash is no separator", "Sure \u2013 an en dash is no separator" },
        { "Done \u2014 slides are in the shared folder", "slides are in the shared folder" },
        // Only the first separator counts; a later em dash stays in the rest.
        { "Got it: the deck \u2014 v2 \u2014 is attached", "the deck \u2014 v2 \u2014 is attached" },
        { "Here's the article you wanted: https://example.com/a", "https://example.com/a" },
        { "I found the link, and it took a while to dig out of the archive: https://example.com/a",
            "I found the link, and it took a while to dig out of the archive: https://example.com/a" },
        { "\u2026Of course\u2026: the answer is forty-two", "the answer is forty-two" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(draftVoice::tidy(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(DraftVoice, CountsTheRestInUserPerceivedCharacters)
{
    // Seven flags are seven characters (fourteen code points): too short to stand alone.
    const QString flags = QString::fromUtf8("\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA\U0001F1EE\U0001F1F9"
                                            "\U0001F1EA\U0001F1F8\U0001F1EC\U0001F1E7\U0001F1FA\U0001F1F8"
                                            "\U0001F1EF\U0001F1F5");
    EXPECT_EQ(draftVoice::tidy("Sure: " + flags), "Sure: " + flags);
    EXPECT_EQ(draftVoice::tidy("Sure: " + flags + "!"), flags + "!");
}

} // namespace
} // namespace larkspan
