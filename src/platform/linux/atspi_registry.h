#pragma once

// Asking the accessibility registry for an event: applications say what happens in them (a
// pop-up showing, text inserted) only once somebody has registered for it.

#include <QDBusConnection>
#include <QString>

namespace larkspan::platform::atspiRegistry {

// The interface whose signals carry an element's events ("object:…").
inline const QString objectEvents = QStringLiteral("org.a11y.atspi.Event.Object");

// False when the registry refused it or did not answer.
bool registerEvent(QDBusConnection bus, const QString& event);
void deregisterEvent(QDBusConnection bus, const QString& event);

} // namespace larkspan::platform::atspiRegistry
