/*
 * Turns a connection's bytes into a request in two stages. RequestReader gathers the reads and
 * uses the end of the head and the announced length to decide whether to read on, drop or process.
 * The bytes it gives up through take() then go to parseRequest, which splits them afresh and does
 * not compare the body with the announced length. Both stages decode strictly, so malformed UTF-8
 * in the head also hides its length.
 */
#include "endpoint/http_request.h"

#include "platform/text.h"

#include <limits>
#include <QStringDecoder>

namespace larkspan::http {

namespace {

const QByteArray headEnd = QByteArrayLiteral("\r\n\r\n");

// A whole decimal number with an optional leading sign and nothing else; none when it does not
// fit in 64 bits.
std::optional<qint64> wholeNumber(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Empty text or a lone sign holds no digits.
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Tested before multiplying, because signed overflow is undefined. After
        // 922337203685477580 a 7 still fits, giving the largest qint64, while an 8 is refused,
        // even behind a minus sign.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

} // namespace

std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    // A byte-order mark stays in the text: what arrived is what gets compared.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

qint64 announcedContentLength(const QString& head)
{
    const QStringList lines = head.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (!text::lower(line).startsWith(QLatin1String("content-length:")))
            continue;
        // Only the first length line counts, readable or not.
        const QString value = text::trimSpacesTabs(line.mid(line.indexOf(u':') + 1));
        return wholeNumber(value).value_or(0);
    }
    return 0;
}

ReadStep RequestReader::add(const QByteArray& bytes, bool peerFinished, bool readFailed)
{
    buffer_ += bytes;
    if (buffer_.size() > maxRequestBytes)
        return ReadStep::dropOversized;
    if (bodyStart_ < 0) {
        // The end of the head may straddle two reads: with 100 bytes searched, the search resumes
        // at 97, where a match would end on the first new byte.
        const qsizetype from = std::max<qsizetype>(0, searched_ - (headEnd.size() - 1));
        const qsizetype end = buffer_.indexOf(headEnd, from);
        if (end >= 0) {
            bodyStart_ = end + headEnd.size();
            // A head that is not UTF-8 leaves announced_ unset, so reading goes on until the peer
            // finishes, a read fails or the size limit is passed.
            if (const auto head = decodeUtf8(buffer_.left(end)))
                announced_ = announcedContentLength(*head);
        } else {
            searched_ = buffer_.size();
        }
    }
    if (bodyStart_ >= 0 && announced_) {
        // Zero or a negative length is met as soon as the head ends. Surplus bytes are kept: with
        // 5 announced and 8 present, all 8 become the body.
        if (buffer_.size() - bodyStart_ >= *announced_)
            return ReadStep::process;
    }
    if (peerFinished)
        return ReadStep::process;
    // A read that failed will bring nothing more: what arrived is the request.
    return readFailed ? ReadStep::process : ReadStep::readMore;
}

QByteArray RequestReader::take()
{
    QByteArray taken = std::move(buffer_);
    *this = RequestReader();
    return taken;
}

ReadStep nextStep(const QByteArray& buffer, bool peerFinished, bool readFailed)
{
    return RequestReader().add(buffer, peerFinished, readFailed);
}

std::optional<HttpRequest> parseRequest(const QByteArray& raw)
{
    const auto decoded = decodeUtf8(raw);
    if (!decoded)
        return std::nullopt;
    const QString& text = *decoded;
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return std::nullopt;

    HttpRequest request;
    const QStringList pieces = lines.first().split(u' ', Qt::SkipEmptyParts);
    request.method = pieces.value(0);
    // A request line with a method alone asks for the root.
    request.path = pieces.size() > 1 ? pieces[1] : QStringLiteral("/");
    const qsizetype end = text.indexOf(QLatin1String("\r\n\r\n"));
    if (end >= 0) {
        request.head = text.left(end);
        request.body = text.mid(end + 4);
    } else {
        request.head = text;
    }
    return request;
}

} // namespace larkspan::http
