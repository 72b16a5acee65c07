/*
 * Judges a request by its headers alone. headers() turns the raw head into a map keyed by
 * lower-case names, and isTrusted() looks its three names up in that spelling, so a map built any
 * other way has to lower-case its keys too.
 */
#include "endpoint/local_request_guard.h"

#include "platform/text.h"

namespace larkspan::localRequestGuard {

HeaderMap headers(const QString& requestHead)
{
    HeaderMap map;
    const QStringList pieces = requestHead.split(u'\n');
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        QString line = pieces[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty())
            break;
        // Only the first colon splits the line, so the one before a port stays in the value.
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QString name = text::lower(text::trimSpacesTabs(line.left(colon)));
        if (name.isEmpty())
            continue;
        map.insert(name, text::trimSpacesTabs(line.mid(colon + 1)));
    }
    return map;
}

bool isTrusted(const HeaderMap& headers, quint16 port)
{
    if (headers.isEmpty())
        return false;
    if (!headers.value(QStringLiteral("origin")).isEmpty())
        return false;
    if (headers.contains(QStringLiteral("sec-fetch-site")))
        return false;
    const auto host = headers.constFind(QStringLiteral("host"));
    if (host == headers.constEnd())
        return false;
    const QString value = text::lower(*host);
    // For port 49317 the suffix is ":49317": "LOCALHOST:49317" passes, a bare "localhost" is
    // refused.
    const QString suffix = u':' + QString::number(port);
    return value == QLatin1String("127.0.0.1") + suffix || value == QLatin1String("localhost") + suffix;
}

} // namespace larkspan::localRequestGuard
