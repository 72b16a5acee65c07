// The signed refresh of the compatibility data: download, verify, compare, install.
#include "meeting/constants.h"
#include "meeting/pack_download.h"
#include "meeting/pack_signature.h"
#include "meeting/selector_store.h"

#include "platform/dispatch.h"
#include "platform/files.h"
#include "platform/text.h"

#include <memory>
#include <mutex>
#include <QPromise>
#include <QUrl>

namespace larkspan {

namespace {

const QString invalidAddress = QStringLiteral("Compatibility data address is invalid");
const QString failedPrefix = QStringLiteral("Compatibility update failed: ");
const QString badKey = QStringLiteral("This build's update key is invalid — compatibility data not updated");
const QString sigUnusable = QStringLiteral("Compatibility data failed its security check — not installed");
const QString sigInvalid
    = QStringLiteral("Compatibility data didn't pass its security check — not installed");

// The start-up refresh and the Help tab's button can overlap: refreshes take turns, so the older
// download never lands after the newer one.
std::mutex refreshTurn;

// Only an address that parses and whose scheme is exactly "https" is fetched: the data
// steers what gets pressed in the meeting, so it never travels in the clear.
std::optional<QUrl> httpsAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || !text.startsWith(QLatin1String("https:")))
        return std::nullopt;
    return url;
}

// The candidate's bytes go to a file of their own beside the downloaded copy and take its place
// in one rename once every byte is on the disk, so a reader sees the old copy or the new one,
// never half a file, and a full disk leaves the old copy.
std::optional<QString> install(const QByteArray& bytes, const QString& target)
{
    return files::replaceWhole(target, bytes);
}

QString refresh(const QString& from, const SelectorStore::RefreshOptions& options)
{
    const std::optional<QUrl> dataUrl = httpsAddress(from);
    if (!dataUrl)
        return invalidAddress;

    const packDownload::Response data = packDownload::get(*dataUrl, options.tls);
    if (data.transportFailed)
        return failedPrefix + data.error;
    if (data.status != 200)
        return QStringLiteral("Couldn't download compatibility data (HTTP %1)").arg(data.status);

    const std::optional<QByteArray> publicKey
        = packSignature::publicKeyFromBase64(options.publicKey.value_or(Constants::packPublicKey));
    if (!publicKey)
        return badKey;

    const std::optional<QUrl> signatureUrl = httpsAddress(from + QStringLiteral(".sig"));
    if (!signatureUrl)
        return invalidAddress;

    const packDownload::Response signatureAnswer = packDownload::get(*signatureUrl, options.tls);
    if (signatureAnswer.transportFailed)
        return failedPrefix + signatureAnswer.error;
    if (signatureAnswer.status != 200)
        return sigUnusable;
    const std::optional<QString> signatureText = text::decodeUtf8(signatureAnswer.body);
    if (!signatureText)
        return sigUnusable;
    // A trailing line break is how most tools end the file; anything inside the text is not.
    const std::optional<QByteArray> signature
        = packSignature::decodeBase64Strict(text::trimWhitespace(*signatureText).toUtf8());
    if (!signature)
        return sigUnusable;

    // Verified over the bytes exactly as they arrived, before anything parses them.
    if (!packSignature::verify(*signature, data.body, *publicKey))
        return sigInvalid;

    QString decodeError;
    const std::optional<SelectorPack> candidate = selectorPack::decode(data.body, &decodeError);
    if (!candidate)
        return failedPrefix + decodeError;

    const SelectorStore::Locations locations
        = options.locations.value_or(SelectorStore::Locations::standard());
    const SelectorPack inUse = SelectorStore::load(locations);
    if (inUse.packVersion >= candidate->packVersion)
        return QStringLiteral("Compatibility data is already up to date (v%1)").arg(inUse.packVersion);

    if (const std::optional<QString> error = install(data.body, locations.downloaded))
        return failedPrefix + *error;

    return QStringLiteral("Compatibility data updated to v%1 (%2)")
        .arg(QString::number(candidate->packVersion), candidate->packDate);
}

} // namespace

QString SelectorStore::updateFromRemoteNow(const QString& from, const RefreshOptions& options)
{
    const std::lock_guard turn(refreshTurn);
    return refresh(from, options);
}

QFuture<QString> SelectorStore::updateFromRemote(const QString& from, const RefreshOptions& options)
{
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    promise->start();
    dispatch::global([promise, from, options] {
        promise->addResult(updateFromRemoteNow(from, options));
        promise->finish();
    });
    return future;
}

} // namespace larkspan
