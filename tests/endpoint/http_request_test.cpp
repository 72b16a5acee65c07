/*
 * Pins how raw bytes become a request, from the length line up to the parsed parts, without
 * opening a connection. The tests follow the order of a read: announcedContentLength() finds the
 * body length, nextStep() decides whether to wait, process or drop, and parseRequest() splits what
 * was gathered. The last test drives RequestReader, which keeps bytes between calls, and expects
 * it to stop at the same byte however the input is cut.
 */
#include "endpoint/http_request.h"

#include <gtest/gtest.h>

using namespace larkspan;
using http::ReadStep;

TEST(HttpRequest, ContentLengthLines)
{
    struct Case {
        const char* head;
        qint64 length;
    };
    // After spaces and tabs are trimmed, the value must be an optional sign and plain digits.
    // Anything else gives 0, the same as no length line, and so does a number too large for
    // qint64, such as the one of twenty nines. A negative number is returned as it is.
    const Case cases[] = {
        { "POST /x HTTP/1.1\r\nContent-Length: 5", 5 },
        { "POST /x HTTP/1.1\r\ncontent-LENGTH:5", 5 },
        { "POST /x HTTP/1.1\r\nContent-Length: \t12 \t", 12 },
        { "POST /x HTTP/1.1\r\nContent-Length: +5", 5 },
        { "POST /x HTTP/1.1\r\nContent-Length: -1", -1 },
        { "POST /x HTTP/1.1\r\nContent-Length: 5x", 0 },
        { "POST /x HTTP/1.1\r\nContent-Length: 5 5", 0 },
        { "POST /x HTTP/1.1\r\nContent-Length: +", 0 },
        { "POST /x HTTP/1.1\r\nContent-Length:", 0 },
        { "POST /x HTTP/1.1\r\nContent-Length : 5", 0 }, // a space before the colon: not the length line
        { "POST /x HTTP/1.1\r\nContent-Length: 99999999999999999999", 0 },
        { "POST /x HTTP/1.1\r\nContent-Length: \xef\xbc\x95", 0 }, // a full-width digit five
        { "POST /x HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 5", 0 }, // the first line decides
        { "POST /x HTTP/1.1\r\nContent-Length: 5x\r\nContent-Length: 5", 0 },
        { "POST /x HTTP/1.1\r\nContent-Length: 7\r\nContent-Length: 0", 7 },
        { "POST /x HTTP/1.1\r\nX-Content-Length: 5", 0 },
        { "POST /x HTTP/1.1", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(http::announcedContentLength(QString::fromUtf8(c.head)), c.length) << c.head;
}

TEST(HttpRequest, WhenTheGatheredBytesAreProcessed)
{
    // The two flags are the ways reading can end. Either one turns a partial request from readMore
    // into process.
    struct Case {
        QByteArray buffer;
        bool finished;
        bool failed;
        ReadStep step;
    };
    // Announces five bytes: "abc" is two short and waits, "abcde" completes the request, and
    // "abcdefgh" is processed as well despite its three extra bytes.
    const QByteArray post = "POST /stage HTTP/1.1\r\nContent-Length: 5\r\n\r\n";
    // The byte ff never occurs in UTF-8, so this head cannot be decoded even though its empty line
    // has arrived.
    const QByteArray notUtf8Head = "GET /health HTTP/1.1\r\nX: \xff\r\n\r\n";
    const Case cases[] = {
        { "GET /health HTTP/1.1\r\nHost: x", false, false, ReadStep::readMore },
        { "GET /health HTTP/1.1\r\nHost: x", true, false, ReadStep::process },
        { "GET /health HTTP/1.1\r\nHost: x", false, true, ReadStep::process },
        { "GET /health HTTP/1.1\r\n\r\n", false, false,
            ReadStep::process }, // no length: complete at the empty line
        { post + "abc", false, false, ReadStep::readMore },
        { post + "abc", true, false, ReadStep::process },
        { post + "abc", false, true, ReadStep::process },
        { post + "abcde", false, false, ReadStep::process },
        { post + "abcdefgh", false, false, ReadStep::process },
        { notUtf8Head, false, false, ReadStep::readMore }, // an unreadable head waits for the end
        { notUtf8Head, true, false, ReadStep::process },
        { "", true, false, ReadStep::process },
        { "", false, false, ReadStep::readMore },
    };
    for (const Case& c : cases)
        EXPECT_EQ(http::nextStep(c.buffer, c.finished, c.failed), c.step) << c.buffer.toStdString();
}

TEST(HttpRequest, TheByteLimitHoldsEvenForACompleteRequest)
{
    // With no length line the request is complete at its empty line, so the padding tests the size
    // limit and nothing else. The limit is inclusive: exactly maxRequestBytes is processed and one
    // byte more is dropped, even when the stream has finished.
    const QByteArray head = "POST /stage HTTP/1.1\r\n\r\n";
    const QByteArray atLimit = head + QByteArray(http::maxRequestBytes - head.size(), 'a');
    EXPECT_EQ(http::nextStep(atLimit, false, false), ReadStep::process);
    EXPECT_EQ(http::nextStep(atLimit + 'a', false, false), ReadStep::dropOversized);
    EXPECT_EQ(http::nextStep(atLimit + 'a', true, false), ReadStep::dropOversized);
}

TEST(HttpRequest, ParsesRequestLineHeadAndBody)
{
    struct Case {
        QByteArray raw;
        QString method, path, head, body;
    };
    // The body is everything after the first empty line, later empty lines included. A missing
    // path becomes "/", and runs of spaces separate the words of the request line while the head
    // keeps them unchanged. When the input opens with an empty line the head is empty, yet method
    // and path still come from the first line that holds text.
    const Case cases[] = {
        { "POST /send HTTP/1.1\r\nHost: h\r\n\r\n{\"a\":1}\r\n\r\nmore", "POST", "/send",
            "POST /send HTTP/1.1\r\nHost: h", "{\"a\":1}\r\n\r\nmore" },
        { "GET", "GET", "/", "GET", "" },
        { "GET\r\nHost: h\r\n\r\n", "GET", "/", "GET\r\nHost: h", "" },
        { "\r\n\r\nGET /health HTTP/1.1\r\n\r\n", "GET", "/health", "", "GET /health HTTP/1.1\r\n\r\n" },
        { "  GET   /result?id=a&b   HTTP/1.1  extra\r\n\r\n", "GET", "/result?id=a&b",
            "  GET   /result?id=a&b   HTTP/1.1  extra", "" },
        // A bare line feed does not end a line.
        { "GET /health\nHost: h\n\n", "GET", "/health\nHost:", "GET /health\nHost: h\n\n", "" },
        { "GET /r\xc3\xa9sum\xc3\xa9 HTTP/1.1\r\n\r\n", "GET", QString::fromUtf8("/r\xc3\xa9sum\xc3\xa9"),
            "GET /r\xc3\xa9sum\xc3\xa9 HTTP/1.1", "" },
    };
    for (const Case& c : cases) {
        const auto request = http::parseRequest(c.raw);
        // Stops the test on an empty result, because the checks below dereference it.
        ASSERT_TRUE(request) << c.raw.toStdString();
        EXPECT_EQ(request->method, c.method) << c.raw.toStdString();
        EXPECT_EQ(request->path, c.path) << c.raw.toStdString();
        EXPECT_EQ(request->head, c.head) << c.raw.toStdString();
        EXPECT_EQ(request->body, c.body) << c.raw.toStdString();
    }
}

TEST(HttpRequest, NothingToAnswerInUnreadableOrEmptyRequests)
{
    // The first two inputs hold no request line. The others are not valid UTF-8: a stray ff in the
    // body, a lead byte c3 with no continuation byte, and ed a0 80, which encodes a surrogate.
    for (const QByteArray& raw :
        { QByteArray(""), QByteArray("\r\n\r\n\r\n"), QByteArray("POST /stage HTTP/1.1\r\n\r\nab\xff"),
            QByteArray("GET /\xc3 HTTP/1.1\r\n\r\n"), QByteArray("GET /\xed\xa0\x80 HTTP/1.1\r\n\r\n") })
        EXPECT_FALSE(http::parseRequest(raw)) << raw.toHex().toStdString();
}

TEST(HttpRequest, ARequestReadInPiecesEndsWhereItWouldInOne)
{
    // Split at every byte, so the end of the head and the length line arrive cut in two.
    const QByteArray post = "POST /stage HTTP/1.1\r\nContent-Length: 5\r\n\r\n";
    struct Case {
        QByteArray whole;
        qsizetype completeAt; // bytes after which the request is complete; -1: never
    };
    // The first case counts 22 bytes for the request line with its line end, 7 for "Host: x" and 4
    // for the two line ends, 33 in all. The last case has many line-end characters but never the
    // four of an empty line in a row, so it stays incomplete.
    const Case cases[] = {
        { "GET /health HTTP/1.1\r\nHost: x\r\n\r\n", 33 },
        { post + "abcde", post.size() + 5 },
        { post + "ab", -1 },
        { "\r\n\r\n", 4 },
        { "GET / HTTP/1.1\r\nX: \xff\r\n\r\nmore", -1 }, // an unreadable head waits for the end
        { "GET / HTTP/1.1\r\n\r\r\n\n\r\n", -1 },
    };
    for (const Case& c : cases) {
        // The reader keeps the bytes it has been given, so each case needs a new one.
        http::RequestReader reader;
        qsizetype completeAt = -1;
        for (qsizetype i = 0; i < c.whole.size() && completeAt < 0; ++i) {
            // The loop ends at the first process, so i + 1 is the number of bytes the reader
            // needed.
            if (reader.add(c.whole.mid(i, 1), false, false) == ReadStep::process)
                completeAt = i + 1;
        }
        EXPECT_EQ(completeAt, c.completeAt) << c.whole.toStdString();
        // A completed reader hands back every byte it was fed. One that never completed must still
        // process what it holds once the stream is reported finished, even though that last call
        // adds no bytes.
        if (completeAt >= 0)
            EXPECT_EQ(reader.take(), c.whole.left(completeAt));
        else
            EXPECT_EQ(reader.add({}, true, false), ReadStep::process) << c.whole.toStdString();
    }
}
