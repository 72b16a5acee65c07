/*
 * Makes a vault item, tests what its body holds, and turns it into a JSON object and back. Reading
 * is strict about types but lenient about gaps.
 */
#include "vault/asset.h"

#include "platform/text.h"

namespace larkspan {

Asset Asset::make()
{
    return Asset { text::newUuid(), {}, {}, {}, {} };
}

bool Asset::isLink() const
{
    // The prefix decides: a body with words before the address is not a link, while leading spaces
    // and capitals in the scheme make no difference.
    const QString b = text::lower(text::trimSpacesTabs(body));
    return b.startsWith(u"http://") || b.startsWith(u"https://");
}

bool Asset::isBlank() const
{
    return text::trimSpacesTabs(title).isEmpty() && text::isBlank(body);
}

namespace assetJson {

QJsonObject encode(const Asset& asset)
{
    return QJsonObject { { "id", asset.id }, { "title", asset.title }, { "body", asset.body },
        { "tags", asset.tags }, { "note", asset.note } };
}

namespace {

// false when the key holds something other than a string; absent and null leave `out` alone.
bool readText(const QJsonObject& object, const char* key, QString& out)
{
    const QJsonValue v = object.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

} // namespace

std::optional<Asset> decode(const QJsonObject& object)
{
    Asset asset;
    // An absent or null id is replaced by a new one below, while a string is kept even when empty.
    // An id of another type, such as 7, fails the whole decode.
    bool hasId = object.value("id").isString();
    if (!readText(object, "id", asset.id) || !readText(object, "title", asset.title)
        || !readText(object, "body", asset.body) || !readText(object, "tags", asset.tags)
        || !readText(object, "note", asset.note))
        return std::nullopt;
    if (!hasId)
        asset.id = text::newUuid();
    return asset;
}

} // namespace assetJson
} // namespace larkspan
