/*
 * Trims, counts, cuts, converts and decodes text on top of QtCore. The grapheme functions first
 * try a quick ASCII scan and turn to QTextBoundaryFinder only when a non-ASCII character could
 * affect the answer. The decoders report malformed input as no value instead of returning text
 * with replacement characters.
 */
#include "platform/text.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QUuid>

namespace larkspan::text {

namespace {

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Narrows begin and end before copying once: for "  a " they stop at 2 and 3, giving mid(2, 1).
// When everything is dropped, begin meets end and the result is empty.
template <typename Pred> QString trimBy(const QString& s, Pred drop)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && drop(s.at(begin)))
        ++begin;
    while (end > begin && drop(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin);
}

} // namespace

QString trimSpacesTabs(const QString& s)
{
    return trimBy(s, isSpaceOrTab);
}

QString trimWhitespace(const QString& s)
{
    return trimBy(s, [](QChar c) { return c.isSpace(); });
}

bool isBlank(const QString& s)
{
    return trimWhitespace(s).isEmpty();
}

namespace {

// In ASCII every character is a cluster of its own except CR LF, which is one; the cluster of
// an ASCII character is settled once the next character is ASCII too (a following mark could
// still join it). The return is how many units the first n clusters take, or -1 when a
// non-ASCII character comes before that is settled.
qsizetype asciiGraphemePrefix(const QString& s, qsizetype n, qsizetype& count)
{
    const qsizetype size = s.size();
    qsizetype pos = 0;
    count = 0;
    // For "a\r\nb" and n = 2, pos goes 0, 1, 3: the CR LF pair is one cluster of two units. The
    // next character, "b", is ASCII, so 3 is returned.
    while (count < n && pos < size && s.at(pos).unicode() < 0x80) {
        pos += s.at(pos) == u'\r' && pos + 1 < size && s.at(pos + 1) == u'\n' ? 2 : 1;
        ++count;
    }
    // An "e" followed by a combining accent fails this test for n = 1, because the accent belongs
    // to the same cluster.
    if (pos == size || (count == n && s.at(pos).unicode() < 0x80))
        return pos;
    return -1;
}

} // namespace

int graphemeCount(const QString& s)
{
    if (s.isEmpty())
        return 0;
    qsizetype asciiCount = 0;
    // There are never more clusters than units, so asking for size() of them scans the whole
    // string; the result equals size() only when all of it is ASCII.
    if (asciiGraphemePrefix(s, s.size(), asciiCount) == s.size())
        return int(asciiCount);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString graphemePrefix(const QString& s, int n)
{
    if (n <= 0)
        return {};
    qsizetype asciiCount = 0;
    if (const qsizetype units = asciiGraphemePrefix(s, n, asciiCount); units >= 0)
        return units == s.size() ? s : s.left(units);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int count = 0;
    qsizetype pos = 0;
    while (count < n) {
        const qsizetype next = finder.toNextBoundary();
        // Fewer than n clusters exist, so the whole string is the prefix.
        if (next == -1)
            return s;
        pos = next;
        ++count;
    }
    return s.left(pos);
}

int scalarCount(const QString& s)
{
    int count = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A surrogate pair is one code point in two units, so its second half is skipped; a lone
        // surrogate counts as one.
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

QString lower(const QString& s)
{
    return s.toLower();
}

QString caseFold(const QString& s)
{
    return s.toCaseFolded();
}

QString isoUtc(const QDateTime& t)
{
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}

// An offset in the text is honoured: 2025-03-04T11:15:30+02:00 comes back as 09:15:30 UTC.
std::optional<QDateTime> parseIsoUtc(const QString& s)
{
    QDateTime t = QDateTime::fromString(s, Qt::ISODate);
    if (!t.isValid())
        return std::nullopt;
    return t.toUTC();
}

QString isoUtcForFileName(const QDateTime& t)
{
    return isoUtc(t).replace(u':', u'-');
}

std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode() converts only when its result becomes a QString, so hasError() has to be asked
    // after this line.
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

namespace {

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<QString> percentDecoded(const QString& piece)
{
    // Works on bytes and decodes UTF-8 at the end, since one character may span several escapes:
    // "%C3%A9" is two bytes but a single letter.
    const QByteArray in = piece.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // Two digits must follow the "%": "%4" has size 2, so 0 + 2 >= 2 rejects it, while "%41"
        // passes and gives 4 * 16 + 1 = 65, "A".
        if (i + 2 >= in.size())
            return std::nullopt;
        const int high = hexDigitValue(in[i + 1]);
        const int low = hexDigitValue(in[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Despite its name, ConvertInitialBom keeps a leading byte-order mark in the text as a
    // character.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString decoded = decoder.decode(out);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace larkspan::text
