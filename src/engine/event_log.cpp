#include "engine/event_log.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace larkspan::eventLog {

namespace {

// What a character is written as: itself, or a visible escape when it could end the line, open
// a new field or move the cursor of whoever reads the log in a terminal.
QString shown(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
        return QStringLiteral("\\n");
    case u'\r':
        return QStringLiteral("\\r");
    case u'\t':
        return QStringLiteral("\\t");
    case 0:
        return QStringLiteral("\\0");
    case 0x2028:
    case 0x2029:
        return QString::asprintf("\\u%04X", unsigned(c.unicode()));
    default:
        break;
    }
    if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
        return QString::asprintf("\\x%02X", unsigned(c.unicode()));
    return QString(c);
}

QString field(const QString& text, qsizetype limit)
{
    QString out;
    out.reserve(std::min(text.size(), limit));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QString piece = shown(text[i]);
        // Room is kept for the ellipsis whenever more text follows.
        const bool last = i + 1 == text.size();
        if (out.size() + piece.size() > limit - (last ? 0 : 1)) {
            if (!out.isEmpty() && out.back().isHighSurrogate())
                out.chop(1);
            return out + u'…';
        }
        out += piece;
    }
    return out;
}

} // namespace

QString path()
{
    return paths::dataFolder() + "/larkspan.log";
}

QByteArray formatLine(
    const QDateTime& at, const QString& id, const QString& result, int code, const QString& reason)
{
    const QString line = text::isoUtc(at) + u'\t' + field(id, maxIdLength) + u'\t'
        + field(result, maxIdLength) + u'\t' + QString::number(code) + u'\t' + field(reason, maxReasonLength)
        + u'\n';
    return line.toUtf8();
}

void log(const QString& id, const QString& result, int code, const QString& reason)
{
    // Appending (never "write a new file" when the open fails) keeps two first lines written
    // at once from replacing each other, and never replaces a log that merely failed to open.
    files::appendLine(path(), formatLine(QDateTime::currentDateTimeUtc(), id, result, code, reason));
}

QStringList tail(int n)
{
    if (n <= 0)
        return {};
    const auto bytes = files::read(path());
    if (!bytes)
        return {};
    const auto contents = text::decodeUtf8(*bytes);
    if (!contents)
        return {};
    const QStringList lines = contents->split(u'\n', Qt::SkipEmptyParts);
    return lines.mid(std::max<qsizetype>(0, lines.size() - n));
}

} // namespace larkspan::eventLog
