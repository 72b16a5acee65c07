// Telling the host's letters in the chat box from the send's own texts, as the box reports what
// was inserted into it.

#include "meeting/typed_letters.h"

#include <gtest/gtest.h>

using namespace larkspan;
using typedLetters::Own;

// Each of the send's own texts is taken out of the insertions, and what remains is joined in the
// order it arrived. From "zl", message, "n", draft, "w" that leaves "zlnw".
TEST(TypedLetters, TheHostsLettersAreWhatIsLeftOnceTheSendsOwnTextsAreTakenOut)
{
    const QString message = QStringLiteral("Break until 11:00");
    const QString draft = QStringLiteral("my draft");
    struct Case {
        const char* name;
        QStringList insertions;
        // The rows that set the second value to false have their text arrive in pieces; the others
        // expect it whole, within a single insertion.
        QList<Own> own;
        QString expected;
    };
    // Pieces are matched in order against the text being typed: of "B", "r", "x", "eak" the first
    // two and the last make up "Break", which leaves "x". If typing stops early, the part that did
    // arrive is still taken out, so "B", "r", "q" leaves "q". A paste is removed whole or not at
    // all, hence "Bre" stays. The emoji take more than one UTF-16 unit each, so cutting by single
    // units could split them.
    const Case cases[] = {
        { "nothing typed", { message, draft }, { { message }, { draft } }, {} },
        { "letters before, between and after",
            { QStringLiteral("zl"), message, QStringLiteral("n"), draft, QStringLiteral("w") },
            { { message }, { draft } }, QStringLiteral("zlnw") },
        { "a letter within the same insertion as the paste, either side",
            { QStringLiteral("a") + message + QStringLiteral("b") }, { { message } }, QStringLiteral("ab") },
        { "a paste the box never took reckons nothing", { QStringLiteral("nwl") }, { { message } },
            QStringLiteral("nwl") },
        // A letter that happens to be the message's: the send's paste is the later whole one.
        { "the host typing the message's own first letters", { QStringLiteral("Bre"), message },
            { { message } }, QStringLiteral("Bre") },
        { "typed key by key with a letter of theirs in between",
            { QStringLiteral("B"), QStringLiteral("r"), QStringLiteral("x"), QStringLiteral("eak") },
            { { QStringLiteral("Break"), false } }, QStringLiteral("x") },
        { "typing the send stopped part way",
            { QStringLiteral("B"), QStringLiteral("r"), QStringLiteral("q") },
            { { QStringLiteral("Break"), false } }, QStringLiteral("q") },
        { "the same text pasted twice is taken out twice", { message, QStringLiteral("k"), message },
            { { message }, { message } }, QStringLiteral("k") },
        { "characters outside the basic plane stay whole",
            { QStringLiteral("🎉") + message + QStringLiteral("👋🏽") }, { { message } },
            QStringLiteral("🎉👋🏽") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(typedLetters::others(c.insertions, c.own), c.expected);
    }
}

// What was heard stays in front. Letters still in the box are added behind it only as far as they
// outnumber those heard.
TEST(TypedLetters, WhatTheBoxStillHoldsOfTheirsIsAddedWhereTheBrowserDidNotReportIt)
{
    struct Case {
        const char* name;
        QString heard;
        QString left;
        QString expected;
    };
    // With "k" heard and "ok" left, the k is already accounted for and the o goes to the end,
    // giving "ko" rather than "ok". With "a" and "aa" one more a is added. An empty box takes
    // nothing away from what was heard.
    const Case cases[] = {
        { "all heard", QStringLiteral("ok"), QStringLiteral("ok"), QStringLiteral("ok") },
        { "heard and since posted", QStringLiteral("ok"), QString(), QStringLiteral("ok") },
        // A letter that replaced a draft ending in the same letter is reported as no insertion.
        { "a letter the browser did not report", QStringLiteral("k"), QStringLiteral("ok"),
            QStringLiteral("ko") },
        { "each letter counted as often as it stands", QStringLiteral("a"), QStringLiteral("aa"),
            QStringLiteral("aa") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(typedLetters::withLeft(c.heard, c.left), c.expected);
    }
}
