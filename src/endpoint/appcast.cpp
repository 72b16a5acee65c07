/*
 * Converts the update feed between JSON bytes and an Appcast. decode stops at the first problem
 * and returns one sentence about it; otherwise it returns the filled Appcast with an empty error.
 * encode writes the same keys that decode reads.
 */
#include "endpoint/appcast.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace larkspan::appcast {

namespace {

Decoded failure(const QString& sentence)
{
    return { std::nullopt, sentence };
}

} // namespace

Decoded decode(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return failure(QStringLiteral("The update feed isn't valid JSON (%1 at byte %2).")
                           .arg(parseError.errorString())
                           .arg(parseError.offset));
    // An array such as [] is valid JSON and gets past the parser, but ends here.
    if (!document.isObject())
        return failure(QStringLiteral("The update feed isn't a JSON object."));
    const QJsonObject object = document.object();

    Appcast result;
    // Each key is paired with the member it fills. They are checked in this order, so a feed
    // lacking both reports "version".
    for (const auto& [key, field] :
        { std::pair { "version", &result.version }, std::pair { "downloadURL", &result.downloadURL } }) {
        const QJsonValue value = object.value(QLatin1String(key));
        // Undefined means the key is absent; an explicit null is present and gets the "isn't text"
        // sentence below.
        if (value.isUndefined())
            return failure(QStringLiteral("The update feed has no “%1”.").arg(QLatin1String(key)));
        if (!value.isString())
            return failure(QStringLiteral("The update feed's “%1” isn't text.").arg(QLatin1String(key)));
        *field = value.toString();
    }
    // An empty string is kept as notes, distinct from none.
    const QJsonValue notes = object.value(QLatin1String("notes"));
    if (notes.isString())
        result.notes = notes.toString();
    else if (!notes.isUndefined() && !notes.isNull())
        return failure(QStringLiteral("The update feed's “notes” isn't text."));
    return { result, {} };
}

QByteArray encode(const Appcast& appcast)
{
    QJsonObject object { { "version", appcast.version }, { "downloadURL", appcast.downloadURL } };
    if (appcast.notes)
        object.insert("notes", *appcast.notes);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace larkspan::appcast
