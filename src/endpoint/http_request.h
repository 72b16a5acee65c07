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

// What to do after a read has added its bytes to the buffer. peerFinished: the peer has finished
// sending; readFailed: the read reported an error.
ReadStep nextStep(const QByteArray& buffer, bool peerFinished, bool readFailed);

// Parses the gathered bytes; none when they are not UTF-8 or hold no non-empty line, and the
// connection is then closed without an answer.
std::optional<HttpRequest> parseRequest(const QByteArray& raw);

// Strict UTF-8; none for any malformed sequence.
std::optional<QString> decodeUtf8(const QByteArray& bytes);

} // namespace larkspan::http
