#include "platform/linux/portal_hotkeys.h"

#include "platform/linux/portal_request.h"

#include <algorithm>
#include <memory>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QPointer>
#include <QTimer>

namespace larkspan::platform {

namespace {

using Status = HotkeyOutcome::Status;

// A portal that went away is asked again this much later, which has the bus start it again.
constexpr int restartDelayMs = 500;

// The modifiers in the order the person reads them, each with its Carbon mask, its name in the
// portal's notation and the names a desktop may report it by.
struct Modifier {
    std::uint32_t carbon;
    const char* portalName;
    const char* readable;
    QStringList aliases; // upper case
};

const QList<Modifier>& modifiers()
{
    static const QList<Modifier> table {
        { 0x100, "CTRL", "Ctrl", { QStringLiteral("CTRL"), QStringLiteral("CONTROL") } },
        { 0x800, "ALT", "Alt", { QStringLiteral("ALT") } },
        { 0x1000, "LOGO", "Super",
            { QStringLiteral("LOGO"), QStringLiteral("META"), QStringLiteral("SUPER"),
                QStringLiteral("WIN") } },
        { 0x200, "SHIFT", "Shift", { QStringLiteral("SHIFT") } },
    };
    return table;
}

QList<portal::Shortcut> shortcutsOf(const QList<HotkeyBinding>& set)
{
    QList<portal::Shortcut> shortcuts;
    for (const HotkeyBinding& b : set) {
        shortcuts << portal::Shortcut { b.name,
            { { QStringLiteral("description"), b.description },
                { QStringLiteral("preferred_trigger"), PortalHotkeyBackend::preferredTrigger(b) } } };
    }
    return shortcuts;
}

QDBusMessage portalCall(const QString& method)
{
    return QDBusMessage::createMethodCall(
        portal::service, portal::objectPath, PortalHotkeyBackend::interface, method);
}

QDBusMessage closeCall(const QString& session)
{
    return QDBusMessage::createMethodCall(
        portal::service, session, portal::sessionInterface, QStringLiteral("Close"));
}

} // namespace

PortalHotkeyBackend::PortalHotkeyBackend(QDBusConnection bus)
    : bus_(std::move(bus))
    , portalWatcher_(portal::service, bus_, QDBusServiceWatcher::WatchForOwnerChange)
{
    portal::registerTypes();
    bus_.connect(portal::service, portal::objectPath, interface, QStringLiteral("Activated"), this,
        SLOT(onActivated(QDBusMessage)));
    connect(&portalWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
        &PortalHotkeyBackend::onPortalOwnerChanged);
}

PortalHotkeyBackend::~PortalHotkeyBackend()
{
    // A backend made again in the same run closes this session's path again before it binds.
    if (!session_.isEmpty())
        bus_.asyncCall(closeCall(session_));
}

QString PortalHotkeyBackend::preferredTrigger(const HotkeyBinding& binding)
{
    QStringList parts;
    for (const Modifier& m : modifiers()) {
        if (binding.carbonModifiers & m.carbon)
            parts << QLatin1String(m.portalName);
    }
    parts << binding.key.toLower();
    return parts.join(u'+');
}

QString PortalHotkeyBackend::readableTrigger(const QString& desktopText)
{
    const QString text = desktopText.trimmed();
    if (text.isEmpty())
        return {};
    // A desktop may list several triggers ("Ctrl+Alt+S, Meta+S"); the first is the one shown.
    QStringList tokens = text.section(u',', 0, 0).split(u'+', Qt::SkipEmptyParts);
    std::uint32_t mask = 0;
    QString key;
    for (const QString& raw : std::as_const(tokens)) {
        const QString token = raw.trimmed().toUpper();
        bool isModifier = false;
        for (const Modifier& m : modifiers()) {
            if (m.aliases.contains(token)) {
                mask |= m.carbon;
                isModifier = true;
            }
        }
        if (!isModifier)
            key = token;
    }
    QStringList parts;
    for (const Modifier& m : modifiers()) {
        if (mask & m.carbon)
            parts << QLatin1String(m.readable);
    }
    if (!key.isEmpty())
        parts << key;
    return parts.join(u'+');
}

void PortalHotkeyBackend::unregisterHotkey(std::uint32_t id)
{
    for (auto it = live_.begin(); it != live_.end();) {
        if (it.value() == id)
            it = live_.erase(it);
        else
            ++it;
    }
}

QList<HotkeyOutcome> PortalHotkeyBackend::commit(const QList<HotkeyBinding>& set)
{
    set_ = set;
    ++generation_;
    live_.clear();
    if (availability_ == Availability::no)
        return QList<HotkeyOutcome>(set.size(), HotkeyOutcome { Status::unavailable, {} });
    // One exchange with the portal at a time; a set committed meanwhile is bound when it ends.
    if (!busy_)
        run();
    return QList<HotkeyOutcome>(set.size(), HotkeyOutcome { Status::pending, {} });
}

void PortalHotkeyBackend::run()
{
    busy_ = true;
    const int exchange = ++exchange_;
    exchangeGeneration_ = generation_;
    if (availability_ == Availability::yes) {
        bind(exchange);
        return;
    }
    // Whether any portal offers GlobalShortcuts: its interface's version answers.
    QDBusMessage ask = QDBusMessage::createMethodCall(portal::service, portal::objectPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << interface << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask, 10000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, exchange](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (!current(exchange))
            return;
        if (w->isError()) {
            availability_ = Availability::no;
            busy_ = false;
            Q_EMIT settled(QList<HotkeyOutcome>(set_.size(), HotkeyOutcome { Status::unavailable, {} }));
            return;
        }
        availability_ = Availability::yes;
        bind(exchange);
    });
}

void PortalHotkeyBackend::bind(int exchange)
{
    const QString path = portal::sessionPath(bus_, sessionToken);
    if (!session_.isEmpty()) {
        bus_.disconnect(portal::service, session_, portal::sessionInterface, QStringLiteral("Closed"), this,
            SLOT(onSessionClosed()));
        if (set_.isEmpty() || session_ != path)
            bus_.asyncCall(closeCall(session_));
        session_.clear();
    }
    if (set_.isEmpty()) {
        finish(exchange, {}, false);
        return;
    }
    // The portal handles calls side by side: a close of a session under our token still under way
    // (ours, or one a backend before this one in this process left) could end the new session
    // right after it is made, leaving no keys bound. The path is closed first and the new session
    // asked for once the portal has answered (an error when nothing is open there).
    QList<QDBusPendingCall> closes { bus_.asyncCall(closeCall(path)) };
    // A portal started again finds the desktop's back end still holding our session of before
    // under the same path, and cannot make it anew there: that one is closed too.
    if (std::exchange(closeInBackEnds_, false)) {
        for (const QString& backEnd : portalWatcher_.watchedServices()) {
            if (backEnd != portal::service)
                closes << bus_.asyncCall(QDBusMessage::createMethodCall(backEnd, path,
                    QStringLiteral("org.freedesktop.impl.portal.Session"), QStringLiteral("Close")));
        }
    }
    auto waiting = std::make_shared<qsizetype>(closes.size());
    for (const QDBusPendingCall& close : std::as_const(closes)) {
        auto* watcher = new QDBusPendingCallWatcher(close, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, exchange, waiting](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                if (--*waiting == 0 && current(exchange))
                    createSession(exchange);
            });
    }
}

void PortalHotkeyBackend::createSession(int exchange)
{
    QDBusMessage create = portalCall(QStringLiteral("CreateSession"));
    create << QVariantMap { { QStringLiteral("session_handle_token"), sessionToken },
        { QStringLiteral("shortcuts"), QVariant::fromValue(shortcutsOf(set_)) } };
    QPointer<PortalHotkeyBackend> self(this);
    PortalRequest::start(bus_, create, [self, exchange](uint response, const QVariantMap& results) {
        if (!self || !self->current(exchange))
            return;
        if (response != 0) {
            self->finish(exchange, {}, true);
            return;
        }
        QString handle = results.value(QStringLiteral("session_handle")).toString();
        if (handle.isEmpty())
            handle = results.value(QStringLiteral("session_handle")).value<QDBusObjectPath>().path();
        self->session_ = handle.isEmpty() ? portal::sessionPath(self->bus_, sessionToken) : handle;
        self->bus_.connect(portal::service, self->session_, portal::sessionInterface,
            QStringLiteral("Closed"), self, SLOT(onSessionClosed()));
        self->listThenBindMissing(exchange);
    });
}

void PortalHotkeyBackend::listThenBindMissing(int exchange)
{
    QDBusMessage list = portalCall(QStringLiteral("ListShortcuts"));
    list << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap();
    QPointer<PortalHotkeyBackend> self(this);
    PortalRequest::start(bus_, list, [self, exchange](uint response, const QVariantMap& results) {
        if (!self || !self->current(exchange))
            return;
        const QList<portal::Shortcut> bound = response == 0
            ? portal::shortcutsOf(results.value(QStringLiteral("shortcuts")))
            : QList<portal::Shortcut>();
        QList<HotkeyBinding> missing;
        for (const HotkeyBinding& b : std::as_const(self->set_)) {
            if (std::none_of(
                    bound.cbegin(), bound.cend(), [&](const portal::Shortcut& s) { return s.id == b.name; }))
                missing << b;
        }
        if (missing.isEmpty()) {
            self->finish(exchange, bound, false);
            return;
        }
        QDBusMessage ask = portalCall(QStringLiteral("BindShortcuts"));
        ask << QVariant::fromValue(QDBusObjectPath(self->session_))
            << QVariant::fromValue(shortcutsOf(missing)) << QString() << QVariantMap();
        PortalRequest::start(
            self->bus_, ask, [self, exchange, bound](uint response, const QVariantMap& results) {
                if (!self || !self->current(exchange))
                    return;
                QList<portal::Shortcut> all = bound;
                if (response == 0)
                    all << portal::shortcutsOf(results.value(QStringLiteral("shortcuts")));
                self->finish(exchange, all, false);
            });
    });
}

void PortalHotkeyBackend::finish(int exchange, const QList<portal::Shortcut>& bound, bool refusedAll)
{
    if (!current(exchange))
        return;
    busy_ = false;
    if (exchangeGeneration_ != generation_) {
        // A newer set was committed while this one was being bound: bind that one instead.
        run();
        return;
    }
    watchBackEnds();
    QList<HotkeyOutcome> outcomes;
    for (const HotkeyBinding& b : std::as_const(set_)) {
        HotkeyOutcome outcome { Status::refused, {} };
        for (const portal::Shortcut& s : bound) {
            if (refusedAll || s.id != b.name)
                continue;
            const QString trigger
                = readableTrigger(s.properties.value(QStringLiteral("trigger_description")).toString());
            // A shortcut the desktop lists without a trigger holds no keys: another holds them.
            if (trigger.isEmpty())
                break;
            outcome.status = Status::live;
            if (trigger != readableTrigger(preferredTrigger(b)))
                outcome.trigger = trigger;
            live_.insert(b.name, b.id);
            break;
        }
        outcomes << outcome;
    }
    Q_EMIT settled(outcomes);
}

void PortalHotkeyBackend::onActivated(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    const QString session = args.value(0).value<QDBusObjectPath>().path();
    // Every application's sessions hear every activation.
    if (session_.isEmpty() || session != session_)
        return;
    const auto it = live_.constFind(args.value(1).toString());
    if (it != live_.cend())
        Q_EMIT pressed(*it);
}

void PortalHotkeyBackend::onSessionClosed()
{
    // The desktop ended the session: bind the same set again in a new one.
    session_.clear();
    live_.clear();
    ++generation_;
    if (!busy_)
        run();
}

void PortalHotkeyBackend::onPortalOwnerChanged(
    const QString& service, const QString& oldOwner, const QString& newOwner)
{
    // Only a portal that held (or was binding) our set matters here.
    if (!oldOwner.isEmpty() && availability_ == Availability::yes && !portalGone_) {
        portalGone_ = true;
        closeInBackEnds_ = service == portal::service;
        session_.clear();
        live_.clear();
        // Whatever was asked of the portal that went will never be answered.
        ++exchange_;
        busy_ = false;
        availability_ = Availability::unknown;
        Q_EMIT desktopServiceChanged(false);
        // The bus starts the portal again when it is next asked: a moment later, it is.
        if (newOwner.isEmpty()) {
            QTimer::singleShot(restartDelayMs, this, [this] {
                if (portalGone_ && !busy_)
                    run();
            });
        }
    }
    if (!newOwner.isEmpty() && portalGone_) {
        portalGone_ = false;
        Q_EMIT desktopServiceChanged(true);
        if (!busy_)
            run();
    }
}

void PortalHotkeyBackend::watchBackEnds()
{
    // The portal hands our session to the desktop's own back end: when that one goes, the keys go
    // with it, though the portal stays. The back ends running once a set is bound are the ones.
    const QDBusReply<QStringList> names = bus_.interface()->registeredServiceNames();
    if (!names.isValid())
        return;
    const QStringList watched = portalWatcher_.watchedServices();
    for (const QString& name : names.value()) {
        if (name.startsWith(QLatin1String("org.freedesktop.impl.portal.desktop.")) && !watched.contains(name))
            portalWatcher_.addWatchedService(name);
    }
}

} // namespace larkspan::platform
