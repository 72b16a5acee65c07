#include "platform/accessibility_settings.h"

#include <atomic>
#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QObject>

namespace larkspan::platform {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString interfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// The portal wraps the value in one or two variants, depending on its version.
QVariant unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// Asks the portal once, without waiting, and then follows its change signal. Until an answer
// arrives, animations count as wanted (Reduce Motion off).
class PortalAccessibilitySettings : public QObject, public AccessibilitySettings {
    Q_OBJECT
public:
    PortalAccessibilitySettings()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
            SLOT(settingChanged(QString, QString, QDBusVariant)));
        QDBusMessage read = QDBusMessage::createMethodCall(
            portalService, portalPath, settingsInterface, QStringLiteral("Read"));
        read << interfaceNamespace << animationsKey;
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            const QDBusMessage reply = call->reply();
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                apply(unwrap(reply.arguments().constFirst()));
            call->deleteLater();
        });
    }

    bool reduceMotion() const override { return reduce_.load(); }
    bool screenReaderActive() const override { return QAccessible::isActive(); }

private Q_SLOTS:
    void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
    {
        if (nameSpace == interfaceNamespace && key == animationsKey)
            apply(unwrap(value.variant()));
    }

private:
    void apply(const QVariant& enableAnimations)
    {
        if (enableAnimations.typeId() == QMetaType::Bool)
            reduce_ = !enableAnimations.toBool();
    }

    std::atomic<bool> reduce_ { false };
};

} // namespace

std::shared_ptr<AccessibilitySettings> makeAccessibilitySettings()
{
    return std::make_shared<PortalAccessibilitySettings>();
}

} // namespace larkspan::platform

#include "portal_accessibility_settings.moc"
