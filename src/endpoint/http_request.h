#pragma once

#include <optional>
#include <QByteArray>
#include <QString>

namespace larkspan::http {

// A request may not exceed this many bytes in all; each read takes at most readChunkBytes.
constexpr qsizetype maxRequestBytes = 1'000'000;
constexpr qsizetype readChunkBytes = 65'536;

// One parsed request. The path keeps its query; the head is everything before the first empty
// line (request line included), the body everything after it.
struct HttpRequest {
    QString method;
    QString path;
    QString head;
    QString body;
};

// The announced body length of a head: the first line whose lower-cased text starts with
// "content-length:", its value a whole decimal number with an optional sign; 0 otherwise.
qint64 announcedContentLength(const QString& head);

enum class ReadStep {
    readMore, // wait for the next read
    process, // the request is as complete as it will get
    dropOversized, // close without an answer
};

// Gathers one request's bytes read by read and says after each read what to do. Every call
// costs in proportion to the bytes it adds, however large the request already is: the end of the
// head is looked for only in the new bytes (and the three before them), and the head is decoded
// and its length read once, when that end arrives.
class RequestReader {
public:
    // peerFinished: the peer has finished sending; readFailed: the read reported an error.
    ReadStep add(const QByteArray& bytes, bool peerFinished, bool readFailed);
    // The bytes gathered so far, handed over; the reader starts again empty.
    QByteArray take();

private:
    QByteArray buffer_;
    qsizetype searched_ = 0; // the bytes already searched for the end of the head
    qsizetype bodyStart_ = -1; // just past the first CR LF CR LF, once it has arrived
    std::optional<qint64> announced_; // the head's length; none while unknown or not UTF-8
};

// The same decision for a buffer gathered in one piece.
ReadStep nextStep(const QByteArray& buffer, bool peerFinished, bool readFailed);

// Parses the gathered bytes; none when they are not UTF-8 or hold no non-empty line, and the
// connection is then closed without an answer.
std::optional<HttpRequest> parseRequest(const QByteArray& raw);

// Strict UTF-8; none for any malformed sequence.
std::optional<QString> decodeUtf8(const QByteArray& bytes);

} // namespace larkspan::http
