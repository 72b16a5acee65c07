#pragma once

#include <optional>
#include <QJsonObject>
#include <QString>

namespace larkspan {

// One vault item: a saved link or a canned answer the host can post to the chat.
struct Asset {
    QString id;
    QString title;
    QString body;
    QString tags;
    QString note;

    // A new item with a fresh upper-case UUID and every other field empty.
    static Asset make();

    // The body, trimmed of spaces and tabs and lower-cased, starts with "http://" or "https://".
    bool isLink() const;
    // Nothing to post: no title (spaces and tabs aside) and no body (white space aside).
    bool isBlank() const;

    friend bool operator==(const Asset&, const Asset&) = default;
};

namespace assetJson {

// All five keys, always.
QJsonObject encode(const Asset& asset);
// Every key optional (null counts as missing; a missing id gets a fresh UUID); a key present
// with a non-string value fails the whole item.
std::optional<Asset> decode(const QJsonObject& object);

} // namespace assetJson
} // namespace larkspan
