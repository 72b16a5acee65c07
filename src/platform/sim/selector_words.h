#pragma once

#include <optional>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace larkspan::sim {

// The words the simulated applications show, read straight from a compatibility-data file
// (selectors.json): the simulation shows what the real applications show, and the engines must
// find it through that same data. Missing keys fall back to the words the real applications use.
class SelectorWords {
public:
    SelectorWords() = default;
    explicit SelectorWords(QJsonObject root);

    // Reads and parses the file; none, with the reason in `error`, when it is not a JSON object.
    static std::optional<SelectorWords> load(const QString& path, QString* error);

    QStringList list(const QString& section, const QString& key) const;
    // The first entry of a list, or `fallback` when the list is missing or empty.
    QString first(const QString& section, const QString& key, const QString& fallback) const;
    // A text value (such as zoom.bundleId), or `fallback`.
    QString text(const QString& section, const QString& key, const QString& fallback) const;
    int integer(const QString& section, const QString& key, int fallback) const;

private:
    QJsonObject root_;
};

// "show" → "Show": menu titles and labels built from lower-case words.
QString capitalized(const QString& word);

} // namespace larkspan::sim
