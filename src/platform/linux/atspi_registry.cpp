#include "platform/linux/atspi_registry.h"

#include <QDBusMessage>
#include <QStringList>

namespace larkspan::platform::atspiRegistry {

namespace {

const QString registryName = QStringLiteral("org.a11y.atspi.Registry");
const QString registryPath = QStringLiteral("/org/a11y/atspi/registry");
constexpr int registryTimeoutMs = 2000;

bool ask(QDBusConnection bus, const QString& method, const QList<QVariant>& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(registryName, registryPath, registryName, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, registryTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace

bool registerEvent(QDBusConnection bus, const QString& event)
{
    // Newer registries take the properties wanted with the event and an application to limit it
    // to; older ones the event alone.
    return ask(bus, QStringLiteral("RegisterEvent"), { event, QStringList(), QString() })
        || ask(bus, QStringLiteral("RegisterEvent"), { event });
}

void deregisterEvent(QDBusConnection bus, const QString& event)
{
    ask(bus, QStringLiteral("DeregisterEvent"), { event });
}

} // namespace larkspan::platform::atspiRegistry
