#include "vault/vault_url.h"

#include "platform/text.h"

namespace larkspan::vaultURL {

std::optional<Parts> split(const QString& text)
{
    const QString s = text::trimWhitespace(text);
    const qsizetype sep = s.indexOf(u"://");
    if (sep <= 0)
        return std::nullopt;
    Parts parts;
    parts.scheme = s.left(sep);
    for (QChar c : parts.scheme) {
        if (!c.isLetterOrNumber() && c != u'+' && c != u'-' && c != u'.')
            return std::nullopt;
    }
    QString rest = s.mid(sep + 3);
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
        parts.fragment = rest.mid(hash + 1);
        rest.truncate(hash);
    }
    // A bare trailing "?" still sets the query, to an empty string, unlike a URL without one.
    if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
        parts.query = rest.mid(question + 1);
        rest.truncate(question);
    }
    const qsizetype slash = rest.indexOf(u'/');
    QString authority = rest;
    if (slash >= 0) {
        parts.path = rest.mid(slash);
        authority.truncate(slash);
    }
    // The last "@" counts, so "u@v@h" gives the host "h".
    const qsizetype at = authority.lastIndexOf(u'@');
    parts.host = at >= 0 ? authority.mid(at + 1) : authority;
    if (parts.host.isEmpty())
        return std::nullopt;
    return parts;
}

QString withoutWWW(const QString& host)
{
    if (host.startsWith(u"www.", Qt::CaseInsensitive))
        return host.mid(4);
    return host;
}

} // namespace larkspan::vaultURL
