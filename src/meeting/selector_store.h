#pragma once

#include "meeting/selector_pack.h"

#include <optional>
#include <QFuture>
#include <QSslConfiguration>
#include <QString>

namespace larkspan {

// Chooses the compatibility data in use (the shipped copy or a newer verified download) and
// performs the signed refresh. Holds no state: everything lives in the two files, read afresh
// on every load() so a refresh takes effect for the very next operation.
class SelectorStore {
public:
    SelectorStore() = delete;

    // The two copies load() reads. Tests point them at their own files.
    struct Locations {
        QString downloaded;
        std::optional<QString> bundled;
        static Locations standard(); // overrideURL() and bundledURL()
    };

    // What a refresh may be given instead of the build's own key, TLS trust and files.
    struct RefreshOptions {
        std::optional<QString> publicKey; // Base64; default Constants::packPublicKey
        std::optional<QSslConfiguration> tls; // default: the system's trust store
        std::optional<Locations> locations; // default Locations::standard()
    };

    // The application's data folder (created when missing).
    static QString supportDir();
    // The downloaded copy: "selectors.json" in supportDir().
    static QString overrideURL();
    // The shipped copy among the program's resources, or none when it is not there.
    static std::optional<QString> bundledURL();

    // The copy to use now: the downloaded copy when its version is strictly greater, else the
    // shipped one. A copy that cannot be read or decoded counts as absent. When neither copy
    // is readable the build itself is broken and the process stops with
    // "Larkspan: bundled selectors.json missing or invalid".
    static SelectorPack load();
    static SelectorPack load(const Locations& locations);

    // The choice rule: one absent gives the other; both present, the downloaded copy wins
    // only with a strictly greater version.
    static std::optional<SelectorPack> newest(
        const std::optional<SelectorPack>& downloaded, const std::optional<SelectorPack>& bundled);

    // Downloads `from` and `from` + ".sig" over HTTPS, verifies the Ed25519 signature over the
    // exact bytes, and installs the copy only when it is newer than the one in use. Runs on
    // the global pool; the future yields the one sentence for the host. Never fails otherwise.
    static QFuture<QString> updateFromRemote(const QString& from, const RefreshOptions& options = {});
    // The same, on the calling thread. Refreshes run one at a time: a second one waits.
    static QString updateFromRemoteNow(const QString& from, const RefreshOptions& options = {});
};

} // namespace larkspan
