#pragma once

#include "platform/linux/portal_request.h"

#include <atomic>
#include <mutex>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QHash>
#include <QSet>

namespace larkspan::testing {

// Stands in for the desktop portal's GlobalShortcuts on a private bus. `plasma` binds what
// CreateSession's "shortcuts" option names, as Plasma 5.27 does; otherwise only BindShortcuts
// binds. A preferred trigger in `taken` is bound without keys (another component holds them), a
// shortcut id in `assigned` is bound to the desktop's own trigger instead. Without `offered` the
// portal has no GlobalShortcuts interface at all.
class FakeShortcutsPortal : public QDBusVirtualObject {
public:
    using Shortcut = platform::portal::Shortcut;

    explicit FakeShortcutsPortal(const QString& address)
        : connection_(QDBusConnection::connectToBus(address, QStringLiteral("larkspan-portal")))
    {
        platform::portal::registerTypes();
        connection_.registerVirtualObject(platform::portal::objectPath, this, QDBusConnection::SubPath);
        connection_.registerService(platform::portal::service);
    }
    ~FakeShortcutsPortal() override
    {
        connection_.unregisterObject(platform::portal::objectPath, QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(QStringLiteral("larkspan-portal"));
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        std::lock_guard lock(mutex_);
        const QString member = message.member();
        const QVariantList args = message.arguments();
        calls << member;
        if (member == u"Get") {
            if (!offered)
                connection.send(
                    message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                        QStringLiteral("no such interface")));
            else
                connection.send(message.createReply(QVariantList { QVariant::fromValue(QDBusVariant(1u)) }));
            return true;
        }
        if (member == u"Close") {
            if (holdCloses)
                heldCloses << message;
            else
                close(connection, message);
            return true;
        }
        const QVariantMap options = args.isEmpty() ? QVariantMap() : mapOf(args.last());
        const QString request
            = requestPath(message.service(), options.value(QStringLiteral("handle_token")).toString());
        connection.send(message.createReply(QVariantList { QVariant::fromValue(QDBusObjectPath(request)) }));
        if (member == u"CreateSession") {
            sessionTokens << options.value(QStringLiteral("session_handle_token")).toString();
            const QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/")
                + sender(message.service()) + u'/' + sessionTokens.last();
            if (sessions.contains(session)) { // the real portal refuses a handle in use
                respond(connection, request, 2, {});
                return true;
            }
            sessions.insert(session, {});
            if (plasma)
                bind(session, platform::portal::shortcutsOf(options.value(QStringLiteral("shortcuts"))));
            respond(connection, request, 0, { { QStringLiteral("session_handle"), session } });
            return true;
        }
        const QString session = args.value(0).value<QDBusObjectPath>().path();
        if (member == u"BindShortcuts") {
            const QList<Shortcut> asked = platform::portal::shortcutsOf(args.value(1));
            for (const Shortcut& s : asked)
                boundByBind << s.id;
            bind(session, asked);
            respond(connection, request, 0,
                { { QStringLiteral("shortcuts"), QVariant::fromValue(sessions.value(session)) } });
            return true;
        }
        if (member == u"ListShortcuts") {
            respond(connection, request, 0,
                { { QStringLiteral("shortcuts"), QVariant::fromValue(sessions.value(session)) } });
            return true;
        }
        return false;
    }

    // The desktop reports a press of `id` in `session`.
    void activate(const QString& session, const QString& id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(platform::portal::objectPath,
            QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(0) << QVariantMap();
        connection_.send(signal);
    }
    // The desktop ends `session` on its own.
    void end(const QString& session)
    {
        {
            std::lock_guard lock(mutex_);
            sessions.remove(session);
        }
        QDBusMessage signal = QDBusMessage::createSignal(
            session, platform::portal::sessionInterface, QStringLiteral("Closed"));
        signal << QVariantMap();
        connection_.send(signal);
    }

    // The real portal handles calls side by side, so a Close may be done only after calls sent
    // later: with `holdCloses`, each Close waits, its session still open, for `answerCloses`.
    void answerCloses()
    {
        std::lock_guard lock(mutex_);
        for (const QDBusMessage& message : std::as_const(heldCloses))
            close(connection_, message);
        heldCloses.clear();
    }

    template <typename F> auto read(F f)
    {
        std::lock_guard lock(mutex_);
        return f();
    }

    // Set before use.
    bool offered = true;
    bool plasma = true;
    std::atomic<bool> holdCloses = false; // may change while the portal runs
    QSet<QString> taken; // preferred triggers another component holds
    QHash<QString, QString> assigned; // shortcut id → the desktop's own trigger

    // What happened, read under `read`.
    QStringList calls;
    QStringList sessionTokens;
    QStringList closed;
    QStringList boundByBind;
    QHash<QString, QList<Shortcut>> sessions;

private:
    static QVariantMap mapOf(const QVariant& v)
    {
        return v.canConvert<QDBusArgument>() ? qdbus_cast<QVariantMap>(v.value<QDBusArgument>()) : v.toMap();
    }
    static QString sender(const QString& unique) { return unique.mid(1).replace(u'.', u'_'); }
    static QString requestPath(const QString& unique, const QString& token)
    {
        return QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender(unique) + u'/' + token;
    }
    void close(const QDBusConnection& connection, const QDBusMessage& message)
    {
        closed << message.path();
        sessions.remove(message.path());
        connection.send(message.createReply());
    }
    void bind(const QString& session, const QList<Shortcut>& asked)
    {
        QList<Shortcut>& bound = sessions[session];
        for (const Shortcut& s : asked) {
            const QString preferred = s.properties.value(QStringLiteral("preferred_trigger")).toString();
            QString trigger = assigned.value(s.id, preferred);
            if (taken.contains(preferred))
                trigger.clear();
            bound << Shortcut { s.id,
                { { QStringLiteral("description"), s.properties.value(QStringLiteral("description")) },
                    { QStringLiteral("trigger_description"), trigger } } };
        }
    }
    void respond(
        const QDBusConnection& connection, const QString& request, uint code, const QVariantMap& results)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << code << results;
        connection.send(signal);
    }

    QDBusConnection connection_;
    std::mutex mutex_;
    QList<QDBusMessage> heldCloses;
};

} // namespace larkspan::testing
