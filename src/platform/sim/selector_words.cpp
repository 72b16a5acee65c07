/*
 * Looks words up in a two-level JSON object, by section and then by key. Only load can fail, and
 * it reports why; after that, a missing section, a missing key or a value of the wrong type gives
 * an empty list or the caller's fallback. The lookups by key share no cache, so each one walks the
 * object again.
 */
#include "platform/sim/selector_words.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace larkspan::sim {

SelectorWords::SelectorWords(QJsonObject root)
    : root_(std::move(root))
{
}

std::optional<SelectorWords> SelectorWords::load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("the selectors file %1 cannot be read").arg(path);
        return std::nullopt;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("the selectors file %1 is not a JSON object").arg(path);
        return std::nullopt;
    }
    return SelectorWords(doc.object());
}

QStringList SelectorWords::list(const QString& section, const QString& key) const
{
    QStringList words;
    // A missing section or key becomes an empty object or array, so the loop runs zero times.
    // Entries that are not strings are dropped: ["a", 3, "b"] gives a and b.
    for (const auto& v : root_.value(section).toObject().value(key).toArray()) {
        if (v.isString())
            words.append(v.toString());
    }
    return words;
}

QString SelectorWords::first(const QString& section, const QString& key, const QString& fallback) const
{
    const QStringList words = list(section, key);
    return words.isEmpty() ? fallback : words.first();
}

QString SelectorWords::text(const QString& section, const QString& key, const QString& fallback) const
{
    const QJsonValue v = root_.value(section).toObject().value(key);
    return v.isString() ? v.toString() : fallback;
}

int SelectorWords::integer(const QString& section, const QString& key, int fallback) const
{
    const QJsonValue v = root_.value(section).toObject().value(key);
    // A number with a fraction also gives the fallback, since toInt accepts whole numbers only:
    // 2.5 counts as missing.
    return v.isDouble() ? v.toInt(fallback) : fallback;
}

QString capitalized(const QString& word)
{
    if (word.isEmpty())
        return word;
    return word.left(1).toUpper() + word.mid(1);
}

} // namespace larkspan::sim
