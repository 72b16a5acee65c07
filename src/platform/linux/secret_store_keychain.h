#pragma once

#include "platform/secret_store.h"

namespace larkspan::platform {

// The Secret Service (gnome-keyring, KeePassXC, KWallet's bridge) through QtKeychain. The
// insecure fallback stays off: with no service running a write fails and nothing is written
// anywhere — never a clear-text file, never a file encrypted with a key kept beside it.
class KeychainSecretStore : public SecretStore {
public:
    // `timeoutSeconds` bounds one call, so a keyring that never answers cannot hang the caller.
    explicit KeychainSecretStore(double timeoutSeconds = 30);

    bool write(const QString& service, const QString& account, const QByteArray& value) override;
    std::optional<QByteArray> read(const QString& service, const QString& account) override;
    void remove(const QString& service, const QString& account) override;
    // Asks the Secret Service (or KWallet, where the keychain library keeps items there) whether
    // the item exists: neither opens nor unlocks anything for that.
    std::optional<bool> contains(const QString& service, const QString& account) override;

private:
    double timeoutSeconds_;
};

} // namespace larkspan::platform
