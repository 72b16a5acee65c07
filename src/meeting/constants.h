#pragma once

#include <QString>

namespace larkspan {

// Build constants of the compatibility-data refresh.
struct Constants {
    // The Ed25519 public key that downloaded compatibility data must be signed for: standard
    // Base64 of the 32 raw key bytes. Its private half stays with whoever signs the data.
    static const QString packPublicKey;
    // Where the vendor publishes the data; the signature lies beside it with ".sig" appended.
    static const QString defaultPackURL;

    // The address to refresh from: the host's selectorPackURL setting with white space and
    // line breaks trimmed from both ends, or defaultPackURL when nothing is left. The text is
    // not validated here; the refresh reports a bad address.
    static QString packURL(const QString& setting);
};

} // namespace larkspan
