#include "meeting/pack_signature.h"

#include <sodium.h>

namespace larkspan::packSignature {

std::optional<QByteArray> decodeBase64Strict(const QByteArray& text)
{
    if (sodium_init() < 0)
        return std::nullopt;
    QByteArray out(text.size() / 4 * 3 + 3, Qt::Uninitialized);
    size_t length = 0;
    // No characters to ignore and no end pointer: libsodium then refuses any text that it
    // cannot consume whole, so a line break or a stray character fails the decode.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), size_t(out.size()), text.constData(),
            size_t(text.size()), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL)
        != 0)
        return std::nullopt;
    out.truncate(qsizetype(length));
    return out;
}

std::optional<QByteArray> publicKeyFromBase64(const QString& text)
{
    const auto key = decodeBase64Strict(text.toUtf8());
    if (!key || key->size() != qsizetype(crypto_sign_PUBLICKEYBYTES))
        return std::nullopt;
    return key;
}

bool verify(const QByteArray& signature, const QByteArray& message, const QByteArray& publicKey)
{
    if (signature.size() != qsizetype(crypto_sign_BYTES)
        || publicKey.size() != qsizetype(crypto_sign_PUBLICKEYBYTES) || sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
               reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()),
               reinterpret_cast<const unsigned char*>(publicKey.constData()))
        == 0;
}

} // namespace larkspan::packSignature
