/*
 * Values are cleaned on the way into the secret store and again on the way out, so callers get one
 * bare form whichever way the item was written. Reading, writing and presence checks share the
 * service name and differ only by account.
 */
#include "producer/token_store.h"

#include "platform/secret_store.h"
#include "platform/text.h"

namespace larkspan::tokenStore {

namespace {

const QString legacyClaudeAccount = QStringLiteral("claude-oauth-token");

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

} // namespace

QString sanitize(const QString& value)
{
    QString bare;
    bare.reserve(value.size());
    for (const QChar c : value) {
        // QChar::isSpace covers every Unicode space and line separator (and CR, LF, NEL).
        if (!c.isSpace())
            bare.append(c);
    }
    // Quotes are trimmed after the white space is gone, so a quote followed by a line break still
    // counts as the last character: "ab c" in quotes plus a newline becomes abc. Quotes inside the
    // value stay.
    qsizetype begin = 0;
    qsizetype end = bare.size();
    while (begin < end && isQuote(bare[begin]))
        ++begin;
    // Stopping at `begin` lets a value made only of quotes end as an empty string.
    while (end > begin && isQuote(bare[end - 1]))
        --end;
    return bare.mid(begin, end - begin);
}

bool save(const QString& value, const QString& account)
{
    const QString clean = sanitize(value);
    if (clean.isEmpty())
        return false;
    return platform::secretStore().write(service, account, clean.toUtf8());
}

std::optional<QString> load(const QString& account)
{
    const auto bytes = platform::secretStore().read(service, account);
    if (!bytes)
        return std::nullopt;
    const auto decoded = text::decodeUtf8(*bytes);
    if (!decoded)
        return std::nullopt;
    const QString clean = sanitize(*decoded);
    if (clean.isEmpty())
        return std::nullopt;
    return clean;
}

std::optional<QString> loadIfStored(const QString& account)
{
    // Only a definite no stops here. An empty optional, the store's "cannot say", does not equal
    // false and goes on to load().
    if (platform::secretStore().contains(service, account) == false)
        return std::nullopt;
    return load(account);
}

void remove(const QString& account)
{
    platform::secretStore().remove(service, account);
}

bool isStored(const QString& account)
{
    // Here "cannot say" counts as not stored, unlike in loadIfStored().
    return platform::secretStore().contains(service, account).value_or(false);
}

bool legacyClaudeTokenExists()
{
    return isStored(legacyClaudeAccount);
}

void removeLegacyClaudeToken()
{
    remove(legacyClaudeAccount);
}

} // namespace larkspan::tokenStore
