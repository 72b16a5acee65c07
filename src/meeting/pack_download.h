#pragma once

#include <optional>
#include <QByteArray>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

namespace larkspan::packDownload {

// What one GET brought back. `transportFailed` means no HTTP answer arrived whole (refused,
// TLS failure, cut off mid-body); `error` then holds Qt's description. Otherwise `status` is
// the HTTP status (0 when the answer was not HTTP) and `body` the bytes exactly as received.
struct Response {
    bool transportFailed = false;
    QString error;
    int status = 0;
    QByteArray body;
};

// A plain GET, blocking the calling thread (any thread: it runs its own event loop). `tls`
// replaces the default TLS configuration, so a test can trust its own certificate alone.
Response get(const QUrl& url, const std::optional<QSslConfiguration>& tls = std::nullopt);

} // namespace larkspan::packDownload
