#include "endpoint/local_api.h"
#include "local_api_fixture.h"
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>
#include <thread>

using namespace larkspan;
using namespace larkspan::testing;

namespace {

// An endpoint whose "/stage" answers with the body it was given, so a test sees exactly which
// bytes were taken as the request.
struct HttpReadingTest : ::testing::Test {
    ResultRecords records;
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    std::unique_ptr<LocalAPI> api;

    void startWithStallTimeout(double seconds)
    {
        backend->access = true;
        api = std::make_unique<LocalAPI>(LocalAPI::Options { 0, seconds, &records });
        api->setBackend(backend);
        api->routes().plug("POST", "/stage", [](const RouteContext& c) {
            const QByteArray body = c.request.body.toUtf8();
            // Long bodies answer with their size only.
            const QJsonObject echo = body.size() > 1000 ? QJsonObject { { "bytes", body.size() } }
                                                        : QJsonObject { { "body", c.request.body } };
            return QJsonDocument(echo).toJson(QJsonDocument::Compact);
        });
        api->start();
        ASSERT_TRUE(api->isListening());
    }
    void SetUp() override { startWithStallTimeout(10.0); }
    quint16 port() const { return api->serverPort(); }

    static QByteArray echoed(const QString& body)
    {
        return replyWith(
            QJsonDocument(QJsonObject { { "body", body } }).toJson(QJsonDocument::Compact), false);
    }
};

const QByteArray stageHead = "POST /stage HTTP/1.1\r\n" + trustedHost;

} // namespace

TEST_F(HttpReadingTest, AHeadSplitOverSeveralWritesIsAnsweredOnceComplete)
{
    RawClient client(port());
    for (const QByteArray& piece :
        { QByteArray("GET /hea"), QByteArray("lth HTTP/1.1\r"), QByteArray("\nHost: x\r\n\r") }) {
        ASSERT_TRUE(client.send(piece));
        EXPECT_TRUE(client.quietFor(0.1)) << piece.toStdString();
    }
    ASSERT_TRUE(client.send("\n"));
    EXPECT_EQ(client.readToEnd(), expectedReply("health.http"));

    // The announced body too, and bytes beyond it in the same reads belong to the body.
    RawClient post(port());
    ASSERT_TRUE(post.send(stageHead + "Content-Length: 5\r\n\r\nab"));
    EXPECT_TRUE(post.quietFor(0.1));
    ASSERT_TRUE(post.send("cdefg"));
    EXPECT_EQ(post.readToEnd(), echoed("abcdefg"));
}

TEST_F(HttpReadingTest, AHalfCloseMakesWhatArrivedTheRequest)
{
    RawClient shortBody(port());
    ASSERT_TRUE(shortBody.send(stageHead + "Content-Length: 10\r\n\r\nabc"));
    EXPECT_TRUE(shortBody.quietFor(0.1));
    shortBody.finishSending();
    EXPECT_EQ(shortBody.readToEnd(), echoed("abc"));

    RawClient noEmptyLine(port());
    ASSERT_TRUE(noEmptyLine.send("GET /health HTTP/1.1\r\n"));
    noEmptyLine.finishSending();
    EXPECT_EQ(noEmptyLine.readToEnd(), expectedReply("health.http"));

    // Nothing at all: closed without an answer.
    RawClient nothing(port());
    nothing.finishSending();
    EXPECT_EQ(nothing.readToEnd(), QByteArray());
    EXPECT_FALSE(nothing.timedOut());
}

TEST_F(HttpReadingTest, ContentLengthVariants)
{
    struct Case {
        QByteArray lengthLines;
        bool waitsForFive; // otherwise the three bytes already sent are the body
    };
    const Case cases[] = {
        { "Content-Length: 5\r\n", true },
        { "content-LENGTH:5\r\n", true },
        { "Content-Length: +5\r\n", true },
        { "Content-Length: -1\r\n", false },
        { "Content-Length: 5x\r\n", false },
        { "Content-Length:\r\n", false },
        { "Content-Length : 5\r\n", false },
        { "Content-Length: 0\r\nContent-Length: 5\r\n", false },
        { "Content-Length: 5\r\nContent-Length: 0\r\n", true },
        { "", false },
    };
    for (const Case& c : cases) {
        RawClient client(port());
        ASSERT_TRUE(client.send(stageHead + c.lengthLines + "\r\nhel"));
        if (c.waitsForFive) {
            EXPECT_TRUE(client.quietFor(0.1)) << c.lengthLines.toStdString();
            ASSERT_TRUE(client.send("lo"));
            EXPECT_EQ(client.readToEnd(), echoed("hello")) << c.lengthLines.toStdString();
        } else {
            EXPECT_EQ(client.readToEnd(), echoed("hel")) << c.lengthLines.toStdString();
        }
    }
}

TEST_F(HttpReadingTest, BytesThatAreNotUtf8)
{
    // A complete request with a broken body: closed unanswered.
    RawClient badBody(port());
    ASSERT_TRUE(badBody.send(stageHead
        + "Content-Length: 3\r\n\r\na\xff"
          "b"));
    EXPECT_EQ(badBody.readToEnd(), QByteArray());
    EXPECT_FALSE(badBody.timedOut());

    // A broken head: its length cannot be read, so the request ends only with the stream.
    RawClient badHead(port());
    ASSERT_TRUE(badHead.send("GET /health HTTP/1.1\r\nX-Name: \xc3\x28\r\n\r\n"));
    EXPECT_TRUE(badHead.quietFor(0.1));
    badHead.finishSending();
    EXPECT_EQ(badHead.readToEnd(), QByteArray());
    EXPECT_FALSE(badHead.timedOut());

    // Well-formed UTF-8 anywhere is fine.
    EXPECT_EQ(exchange(port(), stageHead + "Content-Length: 9\r\n\r\n\xe2\x80\x94\xe2\x86\x92\xe2\x80\x9c"),
        echoed(QString::fromUtf8("\xe2\x80\x94\xe2\x86\x92\xe2\x80\x9c")));
    EXPECT_EQ(exchange(port(), "GET /r\xc3\xa9sum\xc3\xa9 HTTP/1.1\r\n" + trustedHost + "\r\n"),
        expectedReply("not_found.http"));
}

TEST_F(HttpReadingTest, AMillionBytesAndOneMore)
{
    const auto request = [](qsizetype total) {
        QByteArray head = stageHead + "Content-Length: 0000000\r\n\r\n";
        const qsizetype body = total - head.size();
        head.replace("0000000", QByteArray::number(body).rightJustified(7, '0'));
        return head + QByteArray(body, 'a');
    };
    const QByteArray million = request(1'000'000);
    ASSERT_EQ(million.size(), 1'000'000);
    const QByteArray bodySize = QByteArray::number(million.size() - million.indexOf("\r\n\r\n") - 4);
    EXPECT_EQ(exchange(port(), million), replyWith("{\"bytes\":" + bodySize + "}", false));

    RawClient over(port());
    over.send(request(1'000'001)); // may fail part-way: the server closes as soon as it is over
    EXPECT_EQ(over.readToEnd(), QByteArray());
    EXPECT_FALSE(over.timedOut());
}

TEST_F(HttpReadingTest, AStalledClientIsClosedUnanswered)
{
    startWithStallTimeout(0.3);
    RawClient silent(port());
    RawClient partHead(port());
    RawClient partBody(port());
    ASSERT_TRUE(partHead.send("GET /health HTTP/1.1\r\nHost: x"));
    ASSERT_TRUE(partBody.send(stageHead + "Content-Length: 10\r\n\r\nabc"));
    for (RawClient* client : { &silent, &partHead, &partBody }) {
        EXPECT_EQ(client->readToEnd(3), QByteArray());
        EXPECT_FALSE(client->timedOut());
    }
    EXPECT_TRUE(waitUntil(steadyClock(), 2.0, 0.01, [&] { return api->openConnections() == 0; }));

    // A client that sends in time is answered as usual.
    EXPECT_EQ(exchange(port(), "GET /health HTTP/1.1\r\n\r\n"), expectedReply("health.http"));
}

TEST_F(HttpReadingTest, ADribblingClientStallsNothingAndIsCutOffAfterTenSeconds)
{
    // A head of about 900 KB announcing a body, then the body one byte every 0.3 ms: each read
    // brings a byte, and no read ever finds the request complete. What is checked holds on a
    // loaded machine too: the server, not the client's own patience, ends the dribble, never
    // before its ten seconds; and every other request is answered meanwhile, none of them held
    // up anywhere near as long as the dribble lasts (the timing figures are the benchmark's).
    using Clock = std::chrono::steady_clock;
    const QByteArray head
        = stageHead + "Content-Length: 90000\r\nX-Padding: " + QByteArray(900'000, 'p') + "\r\n\r\n";
    std::atomic<bool> closed { false };
    std::atomic<bool> cutOff { false };
    std::atomic<double> closedAfter { 0 };
    QByteArray answered;
    std::thread dribbler([&] {
        const auto opened = Clock::now();
        RawClient client(port());
        if (!client.connected() || !client.send(head)) {
            closed = true;
            return;
        }
        // Until the server closes (the send fails or the socket turns readable) or 60 s pass.
        while (client.send("x") && client.quietFor(0) && Clock::now() - opened < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        cutOff = Clock::now() - opened < std::chrono::seconds(60);
        answered = client.readToEnd(1);
        closedAfter = std::chrono::duration<double>(Clock::now() - opened).count();
        closed = true;
    });

    double slowest = 0;
    int asked = 0;
    int unanswered = 0;
    while (!closed) {
        const auto start = Clock::now();
        const QByteArray reply = exchange(port(), "GET /health HTTP/1.1\r\n\r\n");
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        unanswered += reply == expectedReply("health.http") ? 0 : 1;
        slowest = std::max(slowest, took);
        ++asked;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    dribbler.join();

    EXPECT_TRUE(cutOff);
    EXPECT_GE(closedAfter.load(), 9.9);
    EXPECT_EQ(answered, QByteArray());
    EXPECT_GE(asked, 10);
    EXPECT_EQ(unanswered, 0);
    // A request queued behind the dribbler would wait for its cut-off, ten seconds.
    EXPECT_LT(slowest, 5.0);
}
