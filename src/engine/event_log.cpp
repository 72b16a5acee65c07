#include "engine/event_log.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace larkspan::eventLog {

QString path()
{
    return paths::dataFolder() + "/larkspan.log";
}

QByteArray formatLine(
    const QDateTime& at, const QString& id, const QString& result, int code, const QString& reason)
{
    const QString line = text::isoUtc(at) + u'\t' + id + u'\t' + result + u'\t' + QString::number(code)
        + u'\t' + reason + u'\n';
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
