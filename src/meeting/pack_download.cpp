#include "meeting/pack_download.h"

#include <memory>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace larkspan::packDownload {

namespace {
// Qt waits forever for a stalled server unless told otherwise; a refresh that never
// answers would hold every later refresh behind it, so give up after a minute of silence.
constexpr int transferTimeoutMs = 60'000;
} // namespace

Response get(const QUrl& url, const std::optional<QSslConfiguration>& tls)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeoutMs);
    if (tls)
        request.setSslConfiguration(*tls);

    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    Response response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt reports an HTTP error status (404, 500, …) as a network error too; an answer that
    // carries a status other than 200 is a status, not a transport failure.
    if (status.isValid() && status.toInt() != 200) {
        response.status = status.toInt();
        return response;
    }
    if (reply->error() != QNetworkReply::NoError) {
        response.transportFailed = true;
        response.error = reply->errorString();
        return response;
    }
    response.status = status.isValid() ? status.toInt() : 0;
    response.body = reply->readAll();
    return response;
}

} // namespace larkspan::packDownload
