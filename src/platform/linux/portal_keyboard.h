#pragma once

#include <mutex>
#include <QDBusConnection>
#include <QString>

namespace larkspan::platform {

// Keys through the desktop portal's org.freedesktop.portal.RemoteDesktop, keyboard only: the way
// a program that is not the compositor types on a Wayland session. One session serves the whole
// run; it is opened on the first key (CreateSession, SelectDevices, Start: the desktop may show a
// dialog or a notification then) and opened again when the desktop has ended it. Any thread; the
// calls block, each within `timeoutMs`.
class PortalKeyboard {
public:
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");

    explicit PortalKeyboard(QDBusConnection bus = QDBusConnection::sessionBus(), int timeoutMs = 15000);

    // Presses or releases the key of `keysym`; false when no session could be had or the desktop
    // refused the key.
    bool keysym(quint32 keysym, bool down);
    // Opens the session now if none is open; false when the desktop refused or did not answer.
    bool open();
    // How many sessions were opened so far (tests, figures).
    int sessionsOpened() const;

private:
    bool openLocked();
    bool notify(quint32 keysym, bool down);

    QDBusConnection bus_;
    int timeoutMs_;
    mutable std::mutex mutex_;
    QString session_;
    int opened_ = 0;
};

} // namespace larkspan::platform
