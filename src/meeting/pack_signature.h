#pragma once

#include <optional>
#include <QByteArray>
#include <QString>

namespace larkspan::packSignature {

// Standard Base64 (the "+/" alphabet, "=" padding required) with nothing else in the text: no
// line breaks, spaces or stray characters anywhere. None when the text is anything else.
std::optional<QByteArray> decodeBase64Strict(const QByteArray& text);

// The Ed25519 public key as 32 raw bytes, from its Base64 text; none when the text is not
// strict Base64 or not exactly 32 bytes long.
std::optional<QByteArray> publicKeyFromBase64(const QString& text);

// True only for a 64-byte Ed25519 signature (RFC 8032) by `publicKey` (32 bytes) over exactly
// `message`. Anything of the wrong length is refused before the check itself runs.
bool verify(const QByteArray& signature, const QByteArray& message, const QByteArray& publicKey);

} // namespace larkspan::packSignature
