/*
 * Checks strict Base64 decoding, the reading of a public key from Base64 text, and the verifying
 * of a detached signature, with input that has to be refused beside input that has to pass. The
 * first two tests work on fixed text. The last makes two fresh key pairs with libsodium, signs one
 * message, and then spoils one argument of the check at a time.
 */
#include "meeting/constants.h"
#include "meeting/pack_signature.h"

#include <gtest/gtest.h>
#include <sodium.h>

using namespace larkspan;

TEST(PackSignature, Base64IsStandardPaddedAndNothingElse)
{
    // std::nullopt means refused, which stays apart from the empty array that empty text decodes
    // to.
    const std::pair<const char*, std::optional<QByteArray>> cases[] = {
        { "QUJD", QByteArray("ABC") },
        { "QUI=", QByteArray("AB") },
        { "QQ==", QByteArray("A") },
        { "", QByteArray() },
        { "+/+/", QByteArray::fromHex("fbffbf") },
        { "QUI", std::nullopt }, // padding left out
        { "QQ=", std::nullopt },
        { "-_-_", std::nullopt }, // the URL alphabet
        { "QUJD\n", std::nullopt },
        { "QU\nJD", std::nullopt },
        { " QUJD", std::nullopt },
        { "QUJD=", std::nullopt },
        { "QUJ*", std::nullopt },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(packSignature::decodeBase64Strict(text), expected) << text;
}

TEST(PackSignature, TheBuildsKeyIsA32ByteKey)
{
    // 32 bytes are ten groups of 3 with 2 left over, so padded Base64 takes 11 groups of 4, which
    // is 44 characters.
    EXPECT_EQ(Constants::packPublicKey.size(), 44);
    ASSERT_TRUE(packSignature::publicKeyFromBase64(Constants::packPublicKey));
    EXPECT_FALSE(packSignature::publicKeyFromBase64("QUJD")); // 3 bytes
    EXPECT_FALSE(packSignature::publicKeyFromBase64(Constants::packPublicKey.chopped(1)));
}

TEST(PackSignature, VerifiesOnlyTheExactBytesUnderTheRightKey)
{
    // The result is 0 on first use and 1 when the library was already set up; only a negative one
    // is a failure.
    ASSERT_GE(sodium_init(), 0);
    // libsodium writes through raw pointers, so the buffers need their full size beforehand.
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, 0), secretKey(crypto_sign_SECRETKEYBYTES, 0);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
        reinterpret_cast<unsigned char*>(secretKey.data()));
    QByteArray otherPublic(crypto_sign_PUBLICKEYBYTES, 0), otherSecret(crypto_sign_SECRETKEYBYTES, 0);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(otherPublic.data()),
        reinterpret_cast<unsigned char*>(otherSecret.data()));

    const QByteArray message = "{\"packVersion\": 4}\n";
    QByteArray signature(crypto_sign_BYTES, 0);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
        reinterpret_cast<const unsigned char*>(message.constData()), message.size(),
        reinterpret_cast<const unsigned char*>(secretKey.constData()));

    EXPECT_TRUE(packSignature::verify(signature, message, publicKey));
    EXPECT_FALSE(packSignature::verify(signature, message.chopped(1), publicKey)); // one byte less
    EXPECT_FALSE(packSignature::verify(signature, message + " ", publicKey));
    EXPECT_FALSE(packSignature::verify(signature, message, otherPublic));
    EXPECT_FALSE(packSignature::verify(signature.chopped(1), message, publicKey));
    // Adding a char appends the zero byte itself, one byte too many; a string literal "\0" would
    // append nothing.
    EXPECT_FALSE(packSignature::verify(signature + '\0', message, publicKey));
    EXPECT_FALSE(packSignature::verify(signature, message, publicKey.chopped(1)));
    QByteArray flipped = signature;
    // XOR with 1 changes the byte whatever it holds, and the length stays right.
    flipped[10] = char(flipped[10] ^ 1);
    EXPECT_FALSE(packSignature::verify(flipped, message, publicKey));
}
