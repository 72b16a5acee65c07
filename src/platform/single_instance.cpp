#include "platform/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <unistd.h>

namespace larkspan {

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/larkspan-%1.sock").arg(::getuid());
}

bool SingleInstance::forward(const QString& message)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(message.toUtf8() + '\n');
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen(std::function<void(const QString&)> onMessage)
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath())) {
        // A socket left behind by a copy that crashed: nobody answers it, so it can go.
        QLocalServer::removeServer(socketPath());
        if (!server_->listen(socketPath()))
            return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this, onMessage] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [socket, onMessage] {
                while (socket->canReadLine())
                    onMessage(QString::fromUtf8(socket->readLine()).trimmed());
            });
        }
    });
    return true;
}

} // namespace larkspan
