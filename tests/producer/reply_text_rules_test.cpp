#include "producer/reply_text_rules.h"

#include <QStringList>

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

// Every phrase of the three lists, each with a partner from another list: a phrase mistyped in
// the code would let a real complaint through as a draft.
TEST(BlockerHeuristic, EveryListedPhraseCounts)
{
    const QStringList capability = { "permission", "access to", "web search", "websearch", "web fetch",
        "webfetch", "web_search", "web_fetch", "search access", "internet access", "mcp", "api key",
        "credential", "not authorized", "unauthorized", "tool access", "allowedtools", "granted access" };
    const QStringList lacking = { "i need", "i don't have", "i do not have", "i dont have", "i lack",
        "i'm unable", "i am unable", "im unable", "i cannot", "i can't", "i cant", "i was unable",
        "i wasn't able", "i was not able", "unable to access" };
    const QStringList hostAsk = { "can you grant", "could you grant", "please grant", "can you enable",
        "could you enable", "please enable", "can you give me", "please provide", "let me know if you can" };
    for (const auto& phrase : capability) {
        EXPECT_TRUE(blockerHeuristic::looksLikeBlocker("Sorry, " + phrase.toUpper() + " — I lack it."))
            << phrase.toStdString();
        EXPECT_FALSE(blockerHeuristic::looksLikeBlocker("Found it via " + phrase + "."))
            << phrase.toStdString();
    }
    for (const auto& phrase : lacking + hostAsk) {
        EXPECT_TRUE(blockerHeuristic::looksLikeBlocker("About the API key: " + phrase + " it"))
            << phrase.toStdString();
        EXPECT_FALSE(blockerHeuristic::looksLikeBlocker("About the deck: " + phrase + " it"))
            << phrase.toStdString();
    }
}

TEST(DraftVoice, EveryListedLeadInIsRemoved)
{
    const QStringList exact
        = { "sure", "of course", "absolutely", "certainly", "got it", "done", "here you go", "here it is",
              "found it", "as requested", "per your request", "no problem", "happy to help" };
    const QStringList prefixes = { "i found it", "i found the", "i've found the", "i have found the",
        "i located the", "i've located the", "i tracked down the", "i dug up the", "here's the",
        "here is the", "here's what i found", "here's what i've found", "based on my search",
        "based on my research", "after searching", "i searched and found", "the article you asked for",
        "the link you asked for", "the essay you asked for" };
    const QString rest = "https://example.com/essay";
    for (const auto& leadIn : exact) {
        EXPECT_EQ(draftVoice::tidy(" " + leadIn.toUpper() + ": " + rest), rest) << leadIn.toStdString();
        // An exact lead-in must be the whole opener.
        EXPECT_EQ(draftVoice::tidy(leadIn + " thing: " + rest), leadIn + " thing: " + rest)
            << leadIn.toStdString();
    }
    for (const auto& prefix : prefixes)
        EXPECT_EQ(draftVoice::tidy(prefix + " x\n" + rest), rest) << prefix.toStdString();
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
