#pragma once

#include <functional>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace larkspan::platform {

// The desktop portal's service, object and the session interface every portal session shares.
namespace portal {
inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString objectPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// One shortcut as the GlobalShortcuts portal passes it: its id and its properties
// ("description", "preferred_trigger", "trigger_description").
struct Shortcut {
    QString id;
    QVariantMap properties;
    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// Makes the a(sa{sv}) of shortcuts known to QtDBus; safe to call more than once.
void registerTypes();
// The shortcuts in a portal result's "shortcuts" entry; empty when it holds none.
QList<Shortcut> shortcutsOf(const QVariant& value);

// The path of the Request object the portal makes for `token` on this connection, so its
// Response can be awaited before the call that creates it is even sent.
QString requestPath(const QDBusConnection& bus, const QString& token);
// The path of the Session object the portal makes for `sessionToken` on this connection.
QString sessionPath(const QDBusConnection& bus, const QString& sessionToken);
} // namespace portal

// One portal call that answers with a Request: subscribes to the Request's Response before the
// call, then reports the response code (0 success, 1 cancelled by the person, 2 other) and the
// results once. A call the portal rejects outright, or that does not answer in time, reports 2
// with no results. Deletes itself after reporting. Main thread only.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(uint response, const QVariantMap& results)>;

    // `call` is a method call on the portal whose last argument is the options map; the
    // request's handle_token is added to it here.
    static void start(QDBusConnection bus, QDBusMessage call, Done done, int timeoutMs = 30000);

private Q_SLOTS:
    void onResponse(uint response, const QVariantMap& results);

private:
    PortalRequest(QDBusConnection bus, QString path, Done done);
    void finish(uint response, const QVariantMap& results);

    QDBusConnection bus_;
    QString path_;
    Done done_;
    bool finished_ = false;
};

} // namespace larkspan::platform

Q_DECLARE_METATYPE(larkspan::platform::portal::Shortcut)
