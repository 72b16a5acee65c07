// What a send posted, as the chat's transcript shows it, and the sentence that follows from it: a
// host whose own Return went off in the browser during a send is told what it posted, and is never
// told "nothing sent" when something went out.

#include "meeting/meet_chat_posts.h"

#include <gtest/gtest.h>

using namespace larkspan;
using meetPosts::Posted;

namespace larkspan {
inline void PrintTo(const EngineResult& r, std::ostream* os)
{
    *os << "{ok " << r.ok << ", code " << r.code << ", \"" << r.message.toStdString() << "\"}";
}
namespace meetPosts {
inline void PrintTo(const Posted& p, std::ostream* os)
{
    *os << "{message " << p.message << ", others [" << p.others.join(u" | ").toStdString() << "]}";
}
} // namespace meetPosts
} // namespace larkspan

TEST(MeetChatPosts, WhatTheTranscriptGainedIsSplitIntoTheMessageAndTheRest)
{
    const QString message = QStringLiteral("Break until 11:00");
    const QStringList chat = { QStringLiteral("abc-defg-hij"), QStringLiteral("Welcome!") };
    struct Case {
        const char* name;
        QStringList after;
        Posted expected;
    };
    const Case cases[] = {
        { "nothing new", chat, {} },
        { "the message", chat + QStringList { message }, { 1, {} } },
        { "the host's letters, then the message", chat + QStringList { QStringLiteral("pnz"), message },
            { 1, { QStringLiteral("pnz") } } },
        { "a mix and a cut message",
            chat + QStringList { QStringLiteral("zlBreak until 11:00"), QStringLiteral("nwBreak un") },
            { 0, { QStringLiteral("zlBreak until 11:00"), QStringLiteral("nwBreak un") } } },
        { "words the chat held before, posted again",
            chat + QStringList { QStringLiteral("Welcome!"), message },
            { 1, { QStringLiteral("Welcome!") } } },
        { "line breaks shown as spaces", chat + QStringList { QStringLiteral("Break\nuntil  11:00") },
            { 1, {} } },
        { "older messages scrolled out of reach", { QStringLiteral("Welcome!"), QStringLiteral("pnz") },
            { 0, { QStringLiteral("pnz") } } },
        { "blank texts are no posts", chat + QStringList { QStringLiteral("  ") }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(meetPosts::since(chat, c.after, message), c.expected);
    }
}

TEST(MeetChatPosts, TheSentenceSaysWhatWasPostedAndNeverNothingSentWhenSomethingWent)
{
    const QString placedNot
        = QStringLiteral("Message could not be placed in the Meet chat box — nothing sent");
    const EngineResult notPlaced = EngineResult::failure(ResultCode::sendFailed, placedNot);
    const EngineResult sent = EngineResult::success(QStringLiteral("Sent to Google Meet chat"));
    const QString boxTail = QStringLiteral(
        ", but the chat box holds text you did not leave there: clear it before pressing Return");
    struct Case {
        const char* name;
        EngineResult engine;
        Posted posted;
        QString tail;
        EngineResult expected;
    };
    const Case cases[] = {
        { "the message alone, as the send saw it", sent, { 1, {} }, {}, sent },
        { "nothing posted: the send's own failure stands", notPlaced, {}, {}, notPlaced },
        { "the host's Return posted the message the send had placed", notPlaced, { 1, {} }, {}, sent },
        { "the host's letters before the message", sent, { 1, { QStringLiteral("pnz") } }, {},
            EngineResult::success(QStringLiteral(
                "Your own typing reached the Meet chat: 'pnz' was posted; the message was sent")) },
        { "a mix instead of the message", notPlaced, { 0, { QStringLiteral("zlBreak until 11:00") } },
            boxTail,
            { false, 6,
                QStringLiteral("Your own typing reached the Meet chat: 'zlBreak until 11:00' was posted; the "
                               "message was not sent on its own")
                    + boxTail } },
        { "the send's own Return took a letter of theirs with it", sent,
            { 0, { QStringLiteral("Break until 11:00a") } }, {},
            { false, 7,
                QStringLiteral("Your own typing reached the Meet chat: 'Break until 11:00a' was posted; the "
                               "message was not sent on its own") } },
        { "a cut message", notPlaced, { 0, { QStringLiteral("Break un") } }, {},
            { false, 6,
                QStringLiteral("Your own typing reached the Meet chat: 'Break un' was posted; the message "
                               "was not sent") } },
        { "three posts of theirs", notPlaced,
            { 0, { QStringLiteral("pnz"), QStringLiteral("hmt"), QStringLiteral("ask Sam") } }, {},
            { false, 6,
                QStringLiteral(
                    "Your own typing reached the Meet chat: 'pnz', 'hmt' and 'ask Sam' were posted; "
                    "the message was not sent") } },
        { "the box cleared but the message does not show", sent, { 0, { QStringLiteral("pnz") } }, {},
            EngineResult::success(
                QStringLiteral("Your own typing reached the Meet chat: 'pnz' was posted; the "
                               "message was sent — worth a glance to confirm it posted")) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EngineResult told
            = meetPosts::told(c.engine, c.posted, c.tail, QStringLiteral("Break until 11:00"));
        EXPECT_EQ(told, c.expected);
        if (c.posted.message > 0 || !c.posted.others.isEmpty())
            EXPECT_FALSE(told.message.contains(QStringLiteral("nothing sent")));
    }
}

TEST(MeetChatPosts, AQuoteIsOneLineAndALongOneIsCutWholeCharactersAtATime)
{
    EXPECT_EQ(
        meetPosts::quote(QStringLiteral("ask Sam\nabout slides")), QStringLiteral("'ask Sam about slides'"));
    const QString family = QStringLiteral("👨‍👩‍👧");
    const QString longText = QString(59, u'x') + family + QStringLiteral(" and more");
    EXPECT_EQ(meetPosts::quote(longText), u'\'' + QString(59, u'x') + family + QStringLiteral("…'"));
    EXPECT_EQ(meetPosts::quote(QString(60, u'y')), u'\'' + QString(60, u'y') + u'\'');
}
