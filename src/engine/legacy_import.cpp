/*
 * Reads the JSON of an earlier tool into presets and settings. The whole shape is checked first,
 * then the messages are taken in sorted key order, and last the known settings are laid over a
 * copy of the current ones. Structural errors reject everything, while a single unusable message
 * or setting is just passed over.
 */
#include "engine/legacy_import.h"

#include <algorithm>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace larkspan::legacyImport {

namespace {

// Code-point order after canonical composition: a key typed precomposed or decomposed sorts
// the same, and characters beyond the BMP sort after U+FFFF as they should (UTF-16 order would
// put them among U+D800–U+DFFF).
bool keyLess(const QString& a, const QString& b)
{
    const QList<uint> ua = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> ub = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(ua.cbegin(), ua.cend(), ub.cbegin(), ub.cend());
}

// A missing key or a value of another type leaves `out` as it was; an empty string is still a
// string and replaces it.
void copyText(const QJsonObject& o, const char* key, QString& out)
{
    const QJsonValue v = o.value(QLatin1StringView(key));
    if (v.isString())
        out = v.toString();
}

void copyWholeNumber(const QJsonObject& o, const char* key, qint64& out)
{
    const QJsonValue v = o.value(QLatin1StringView(key));
    if (!v.isDouble())
        return;
    // Only a whole number that fits: toInteger answers its fallback otherwise.
    const qint64 value = v.toInteger(0);
    // Two different fallbacks tell a failed conversion from a real value: 2.5 answers 0 and then 1
    // and is ignored, while a stored 0 answers 0 both times and is copied.
    if (value == v.toInteger(1))
        out = value;
}

} // namespace

std::optional<Imported> read(const QByteArray& json, const AppSettings& current)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    const QJsonValue messagesValue = root.value(QLatin1StringView("messages"));
    if (!messagesValue.isObject())
        return std::nullopt;
    const QJsonObject messages = messagesValue.toObject();

    QStringList keys = messages.keys();
    // Checked for every message before any is used, so one entry that is not an object rejects the
    // file, whereas an object without a text is skipped below.
    for (const QString& key : keys) {
        if (!messages.value(key).isObject())
            return std::nullopt;
    }
    // Stable, so that keys which compose to the same text keep the order they had in keys().
    std::stable_sort(keys.begin(), keys.end(), keyLess);

    Imported imported { {}, current };
    for (const QString& key : keys) {
        const QJsonObject message = messages.value(key).toObject();
        const QJsonValue text = message.value(QLatin1StringView("text"));
        if (!text.isString())
            continue;
        const QJsonValue label = message.value(QLatin1StringView("label"));
        imported.presets.append(Preset { key, label.isString() ? label.toString() : key, text.toString() });
    }
    if (imported.presets.isEmpty())
        return std::nullopt;

    const QJsonValue settingsValue = root.value(QLatin1StringView("settings"));
    if (settingsValue.isObject()) {
        const QJsonObject s = settingsValue.toObject();
        copyText(s, "recipient", imported.settings.recipient);
        copyText(s, "duplicatePolicy", imported.settings.duplicatePolicy);
        copyWholeNumber(s, "debounceSeconds", imported.settings.debounceSeconds);
        copyWholeNumber(s, "duplicateWindowSeconds", imported.settings.duplicateWindowSeconds);
        copyWholeNumber(s, "confirmWindowSeconds", imported.settings.confirmWindowSeconds);
    }
    return imported;
}

} // namespace larkspan::legacyImport
