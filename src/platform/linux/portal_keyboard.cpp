#include "platform/linux/portal_keyboard.h"

#include "platform/linux/portal_request.h"

#include <QDBusObjectPath>
#include <QEventLoop>
#include <QTimer>

namespace larkspan::platform {

namespace {

constexpr uint keyboardDevice = 1;

struct Answer {
    bool done = false;
    uint response = 2;
    QVariantMap results;
};

// Sends one portal call and waits for its Response in a loop of this thread's own, so it works
// on an engine's thread as on the main one.
Answer ask(const QDBusConnection& bus, const QDBusMessage& call, int timeoutMs)
{
    Answer answer;
    QEventLoop loop;
    PortalRequest::start(
        bus, call,
        [&](uint response, const QVariantMap& results) {
            answer = { true, response, results };
            loop.quit();
        },
        timeoutMs);
    if (!answer.done)
        loop.exec();
    return answer;
}

QDBusMessage portalCall(const QString& method)
{
    return QDBusMessage::createMethodCall(
        portal::service, portal::objectPath, PortalKeyboard::interface, method);
}

} // namespace

PortalKeyboard::PortalKeyboard(QDBusConnection bus, int timeoutMs)
    : bus_(std::move(bus))
    , timeoutMs_(timeoutMs)
{
}

int PortalKeyboard::sessionsOpened() const
{
    std::lock_guard lock(mutex_);
    return opened_;
}

bool PortalKeyboard::open()
{
    std::lock_guard lock(mutex_);
    return !session_.isEmpty() || openLocked();
}

bool PortalKeyboard::openLocked()
{
    // Each session gets a token of its own: a session the desktop ended may linger under the old.
    const QString token = QStringLiteral("larkspan_keys%1").arg(opened_ + 1);
    QDBusMessage create = portalCall(QStringLiteral("CreateSession"));
    create << QVariantMap { { QStringLiteral("session_handle_token"), token } };
    const Answer created = ask(bus_, create, timeoutMs_);
    if (created.response != 0)
        return false;
    QString session = created.results.value(QStringLiteral("session_handle")).toString();
    if (session.isEmpty())
        session = portal::sessionPath(bus_, token);
    const QVariant handle = QVariant::fromValue(QDBusObjectPath(session));

    QDBusMessage select = portalCall(QStringLiteral("SelectDevices"));
    select << handle << QVariantMap { { QStringLiteral("types"), keyboardDevice } };
    QDBusMessage start = portalCall(QStringLiteral("Start"));
    start << handle << QString() << QVariantMap();
    if (ask(bus_, select, timeoutMs_).response != 0 || ask(bus_, start, timeoutMs_).response != 0) {
        bus_.call(QDBusMessage::createMethodCall(
                      portal::service, session, portal::sessionInterface, QStringLiteral("Close")),
            QDBus::Block, timeoutMs_);
        return false;
    }
    session_ = session;
    ++opened_;
    return true;
}

bool PortalKeyboard::notify(quint32 keysym, bool down)
{
    QDBusMessage key = portalCall(QStringLiteral("NotifyKeyboardKeysym"));
    key << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap() << int(keysym)
        << uint(down ? 1 : 0);
    return bus_.call(key, QDBus::Block, timeoutMs_).type() == QDBusMessage::ReplyMessage;
}

bool PortalKeyboard::keysym(quint32 keysym, bool down)
{
    std::lock_guard lock(mutex_);
    if (session_.isEmpty() && !openLocked())
        return false;
    if (notify(keysym, down))
        return true;
    // The desktop ended the session (a person stopped it, or the portal restarted): one new one.
    session_.clear();
    return openLocked() && notify(keysym, down);
}

} // namespace larkspan::platform
