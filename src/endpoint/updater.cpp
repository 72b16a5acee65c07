/*
 * Turns a feed address into one sentence for the caller, in steps queued on the main thread.
 * Updater::check vets the address, startFetch gets the feed, and finishCheck decodes it, compares
 * versions, calls onUpdateFound and, when interactive, runs the offer before the sentence reaches
 * done. The alert, TLS settings and version override sit in one shared Services value, so
 * Updater::install must come before a check that relies on them.
 */
#include "endpoint/updater.h"

#include "engine/app_version.h"
#include "platform/desktop.h"
#include "platform/dispatch.h"

#include <limits>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVector>

namespace larkspan {

namespace {

Updater::Services& services()
{
    static Updater::Services installed;
    return installed;
}

// A whole decimal number with an optional sign, as the version pieces allow; anything else
// (including a number too large to hold) is none.
std::optional<qint64> wholeNumber(QStringView piece)
{
    bool negative = false;
    if (piece.startsWith(u'+') || piece.startsWith(u'-')) {
        negative = piece.front() == u'-';
        piece = piece.mid(1);
    }
    if (piece.isEmpty())
        return std::nullopt;
    quint64 magnitude = 0;
    // The negative range reaches one further than the positive, so "-9223372036854775808" is
    // accepted while the same digits without the minus are refused.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (const QChar c : piece) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c.unicode() - u'0';
        // Tested before multiplying, so the result cannot pass the limit: after 922337203685477580
        // a digit 7 gives exactly the positive maximum, while 8 lowers the bound to
        // 922337203685477579 and is refused.
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (negative)
        return magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    return qint64(magnitude);
}

// A dropped piece leaves no gap, so later ones move up a place: "1.x.2" and "1..2" both give 1, 2.
QVector<qint64> versionNumbers(const QString& version)
{
    QVector<qint64> numbers;
    for (const QStringView piece : QStringView(version).split(u'.', Qt::SkipEmptyParts)) {
        if (const auto n = wholeNumber(piece))
            numbers.append(*n);
    }
    return numbers;
}

// An HTTP answer of any status carries the feed; only a failure to get an answer at all counts.
bool gotHttpAnswer(const QNetworkReply& reply)
{
    // Qt reports a status such as 404 as an error too, so the error code alone can't tell an
    // answered request from a lost connection.
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

QString finishCheck(const QByteArray& body, bool interactive)
{
    const appcast::Decoded decoded = appcast::decode(body);
    if (!decoded.appcast)
        return QStringLiteral("Couldn't check for updates: ") + decoded.error;
    const Appcast& feed = *decoded.appcast;
    if (!Updater::isNewer(feed.version, Updater::currentVersion()))
        return QStringLiteral("You're up to date (") + Updater::currentVersion() + u')';
    // The callback comes before the offer because the modal alert returns only once the host has
    // answered.
    if (Updater::onUpdateFound)
        Updater::onUpdateFound(feed);
    if (interactive)
        Updater::offer(feed);
    return QStringLiteral("Larkspan ") + feed.version + QStringLiteral(" is available");
}

void startFetch(const QUrl& url, bool interactive, std::function<void(const QString&)> done)
{
    auto* manager = new QNetworkAccessManager();
    QNetworkRequest request(url);
    // Redirects are followed, but never from https down to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // In milliseconds: a transfer stalled for a minute is aborted, which still emits finished, so
    // done is still called.
    request.setTransferTimeout(60'000);
    if (services().ssl)
        request.setSslConfiguration(*services().ssl);
    QNetworkReply* reply = manager->get(request);
    QObject::connect(reply, &QNetworkReply::finished, manager, [manager, reply, interactive, done] {
        QString sentence;
        if (reply->error() != QNetworkReply::NoError && !gotHttpAnswer(*reply))
            sentence = QStringLiteral("Couldn't check for updates: ") + reply->errorString();
        else
            sentence = finishCheck(reply->readAll(), interactive);
        // Deletion is left to the event loop because this code runs inside a signal of the reply
        // itself.
        reply->deleteLater();
        manager->deleteLater();
        if (done)
            done(sentence);
    });
}

} // namespace

std::function<void(const Appcast&)> Updater::onUpdateFound;

const QString Updater::notSetUp = QStringLiteral("Automatic updates aren't set up in this build");

// The alert pointer is borrowed, not owned: the presenter must outlive its use here.
void Updater::install(Services s)
{
    services() = std::move(s);
}

void Updater::resetForTests()
{
    services() = {};
    onUpdateFound = nullptr;
}

QString Updater::currentVersion()
{
    const QString version = services().version.value_or(appVersion());
    return version.isEmpty() ? QStringLiteral("0.0.0") : version;
}

void Updater::check(const QString& feed, bool interactive, std::function<void(const QString&)> done)
{
    // The scheme is compared as written: only a lower-case "https" address is fetched.
    const QUrl url(feed, QUrl::StrictMode);
    if (feed.isEmpty() || !url.isValid() || feed.section(u':', 0, 0) != QLatin1String("https")) {
        // A refused address is answered through the queue as well, so done takes the same
        // asynchronous route as after a fetch.
        dispatch::main().async([done] {
            if (done)
                done(notSetUp);
        });
        return;
    }
    dispatch::main().async([url, interactive, done] { startFetch(url, interactive, done); });
}

bool Updater::isNewer(const QString& a, const QString& than)
{
    // Numbers are compared, not text, and the first difference decides: "1.10" is newer than
    // "1.9", while "1.2" and "1.2.0" are equal, so neither is newer.
    const QVector<qint64> left = versionNumbers(a);
    const QVector<qint64> right = versionNumbers(than);
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qint64 x = i < left.size() ? left[i] : 0;
        const qint64 y = i < right.size() ? right[i] : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

void Updater::offer(const Appcast& appcast)
{
    AlertPresenter* alert = services().alert;
    if (!alert)
        return;
    const AlertRequest request {
        QStringLiteral("Larkspan ") + appcast.version + QStringLiteral(" is available"),
        appcast.notes.value_or(QStringLiteral("A new version is ready to download.")),
        { QStringLiteral("Download"), QStringLiteral("Later") },
    };
    // Index 0 is "Download"; "Later" gives 1 and a dismissed alert -1, and both end here.
    if (alert->runModal(request) != 0)
        return;
    // Only a web address goes to the browser: the feed must not be able to open local files
    // or start other applications through their URL schemes.
    const QUrl url(appcast.downloadURL, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return;
    platform::desktop().workspace().openUrl(url);
}

} // namespace larkspan
