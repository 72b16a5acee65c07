#include "platform/linux/portal_accessibility_settings.h"

#include <QAccessible>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace larkspan::platform {

namespace {

// The portal wraps the value in one or two variants, depending on its version.
QVariant unwrap(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

PortalAccessibilitySettings::PortalAccessibilitySettings(QDBusConnection bus)
{
    if (!bus.isConnected())
        return;
    // The slot is matched by its signature's type names, which QtDBus only knows once the
    // type is registered: without this the signal is never followed.
    qRegisterMetaType<QDBusVariant>();
    bus.connect(service, objectPath, interface, QStringLiteral("SettingChanged"), this,
        SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read
        = QDBusMessage::createMethodCall(service, objectPath, interface, QStringLiteral("Read"));
    read << nameSpace << key;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusMessage reply = call->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            apply(unwrap(reply.arguments().constFirst()));
        call->deleteLater();
    });
}

bool PortalAccessibilitySettings::screenReaderActive() const
{
    return QAccessible::isActive();
}

void PortalAccessibilitySettings::settingChanged(
    const QString& changedNameSpace, const QString& changedKey, const QDBusVariant& value)
{
    if (changedNameSpace == nameSpace && changedKey == key)
        apply(unwrap(value.variant()));
}

void PortalAccessibilitySettings::apply(const QVariant& enableAnimations)
{
    if (enableAnimations.typeId() == QMetaType::Bool)
        reduce_ = !enableAnimations.toBool();
}

std::shared_ptr<AccessibilitySettings> makeAccessibilitySettings()
{
    return std::make_shared<PortalAccessibilitySettings>();
}

AccessibilitySettings& desktopAccessibilitySettings()
{
    static const std::shared_ptr<AccessibilitySettings> settings = makeAccessibilitySettings();
    return *settings;
}

} // namespace larkspan::platform
