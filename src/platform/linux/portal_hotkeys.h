#pragma once

#include "platform/hotkeys.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QHash>
#include <QSet>
#include <QVariantMap>

namespace larkspan::platform {

namespace portal {
struct Shortcut;
}

// Global hotkeys on a Wayland session, through the desktop's org.freedesktop.portal.GlobalShortcuts.
//
// The desktop binds whole sets, so a commit replaces the session: the session's path is closed
// and, once the portal has answered, a new one made under one fixed session token (Plasma makes a
// shortcut component per token, and a component left behind keeps its keys while the portal
// still reports them bound). The set goes in CreateSession's "shortcuts" option, which is what
// binds on Plasma 5.27; BindShortcuts is then asked only for what the session did not bind
// (elsewhere it may show the desktop's dialog). What the desktop bound, and to which trigger,
// comes back through `settled`. Activated is broadcast to every session of every application, so
// presses are taken only from our own session. Where no portal offers GlobalShortcuts every
// combination is `unavailable`. The names of the portal and of the desktop's back ends on the bus
// are watched: one that goes away (a crash, an update) takes our session with it, so it is asked
// again (the bus starts it again) and the set is bound in a new session. Main thread only.
class PortalHotkeyBackend : public HotkeyBackend {
    Q_OBJECT

public:
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
    static inline const QString sessionToken = QStringLiteral("larkspan");

    explicit PortalHotkeyBackend(QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalHotkeyBackend() override;

    // The portal binds sets only.
    bool registerHotkey(std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    // Presses of `id` are dropped from now on; the desktop keeps the keys until the next commit.
    void unregisterHotkey(std::uint32_t id) override;
    QList<HotkeyOutcome> commit(const QList<HotkeyBinding>& set) override;

    // The trigger the portal is asked for, in its own notation: "CTRL+ALT+s", "LOGO+SHIFT+j".
    static QString preferredTrigger(const HotkeyBinding& binding);
    // A trigger the desktop reports, as the person reads it: "CTRL+ALT+s" and "Ctrl+Alt+S" both
    // read "Ctrl+Alt+S", "Meta+Shift+J" reads "Super+Shift+J". Empty for an empty text.
    static QString readableTrigger(const QString& desktopText);

private Q_SLOTS:
    // Activated(o session_handle, s shortcut_id, t timestamp, a{sv} options), taken whole.
    void onActivated(const QDBusMessage& message);
    void onSessionClosed();
    void onPortalOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

private:
    enum class Availability { unknown, yes, no };

    // One exchange with the portal binds the set as it is when the exchange starts; `exchange`
    // names it, and answers of an exchange given up (the portal went away) are dropped.
    void run();
    void bind(int exchange);
    void createSession(int exchange);
    void listThenBindMissing(int exchange);
    void finish(int exchange, const QList<portal::Shortcut>& bound, bool refusedAll);
    bool current(int exchange) const { return exchange == exchange_; }
    // Watches the desktop's portal back ends that run now, beside the portal itself.
    void watchBackEnds();

    QDBusConnection bus_;
    QDBusServiceWatcher portalWatcher_;
    Availability availability_ = Availability::unknown;
    QList<HotkeyBinding> set_;
    int generation_ = 0; // counts committed sets
    int exchange_ = 0;
    int exchangeGeneration_ = 0; // the set the running exchange binds
    bool busy_ = false;
    bool portalGone_ = false; // the portal that held our session went away and is not back yet
    bool closeInBackEnds_ = false; // the back ends may still hold our session of a portal gone
    QString session_; // our open session's handle, empty when none
    QHash<QString, std::uint32_t> live_; // shortcut id (a binding's name) → hotkey id
};

} // namespace larkspan::platform
