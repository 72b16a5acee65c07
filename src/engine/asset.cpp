#include "engine/asset.h"

#include "platform/text.h"

#include <string_view>

namespace larkspan {

Asset Asset::make()
{
    return Asset { text::newUuid(), {}, {}, {}, {} };
}

bool Asset::isLink() const
{
    // Only H, T, P and S lower-case to h, t, p and s, so comparing the scheme's characters
    // ASCII-blind to case is the same as lower-casing the body first, without copying it.
    qsizetype i = 0;
    while (i < body.size() && (body.at(i) == u' ' || body.at(i) == u'\t'))
        ++i;
    auto startsWith = [&](std::u16string_view scheme) {
        if (body.size() - i < qsizetype(scheme.size()))
            return false;
        for (std::size_t k = 0; k < scheme.size(); ++k) {
            char16_t c = body.at(i + qsizetype(k)).unicode();
            if (c >= u'A' && c <= u'Z')
                c += u'a' - u'A';
            if (c != scheme[k])
                return false;
        }
        return true;
    };
    return startsWith(u"http://") || startsWith(u"https://");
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
