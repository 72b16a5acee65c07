/*
 * Runs a dbus-daemon for as long as the object lives and hands out the address it printed.
 */
#pragma once

#include <QProcess>
#include <QString>

namespace larkspan::testing {

// A private session bus for one test.
class PrivateBus {
public:
    PrivateBus()
    {
        // With --nofork the daemon stays our direct child, so terminate() in the destructor
        // reaches it.
        daemon_.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address") });
        // If either wait fails the address stays empty, which a test can check before connecting.
        if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }
    QString address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

} // namespace larkspan::testing
