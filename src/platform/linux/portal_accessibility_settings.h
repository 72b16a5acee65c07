#pragma once

#include "platform/accessibility_settings.h"

#include <atomic>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

namespace larkspan::platform {

// Reads the desktop's "enable-animations" key through the settings portal once, without
// waiting, and then follows the portal's change signal. Until an answer arrives, and when no
// portal answers, animations count as wanted (Reduce Motion off).
class PortalAccessibilitySettings : public QObject, public AccessibilitySettings {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
    static inline const QString nameSpace = QStringLiteral("org.gnome.desktop.interface");
    static inline const QString key = QStringLiteral("enable-animations");

    explicit PortalAccessibilitySettings(QDBusConnection bus = QDBusConnection::sessionBus());

    bool reduceMotion() const override { return reduce_.load(); }
    bool screenReaderActive() const override;

private Q_SLOTS:
    void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void apply(const QVariant& enableAnimations);

    std::atomic<bool> reduce_ { false };
};

} // namespace larkspan::platform
