// The person's own session on Linux: the clipboard, the desktop's default handlers and the file
// manager, all of which need the graphical application object.

#include "platform/application_object.h"
#include "platform/dispatch.h"
#include "platform/linux/clipboard_pasteboard.h"
#include "platform/user_session.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

namespace larkspan::platform {

namespace {

const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

bool openOnMain(const QUrl& url)
{
    bool opened = false;
    dispatch::main().sync([&] { opened = QDesktopServices::openUrl(url); });
    return opened;
}

// Asks the file manager to open the folder with the item selected. Asynchronous, so a file
// manager that is slow to start never holds up the window that asked; when no file manager
// answers, the folder that holds the item is opened instead.
void showInFileManager(const QString& path)
{
    const QUrl parent = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(parent);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        fileManagerService, fileManagerPath, fileManagerService, QStringLiteral("ShowItems"));
    call << QStringList { QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) } << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [parent](QDBusPendingCallWatcher* done) {
        if (done->isError())
            QDesktopServices::openUrl(parent);
        done->deleteLater();
    });
}

class SessionOpener : public OpenOnlyWorkspace {
public:
    bool openUrl(const QUrl& url) override
    {
        if (!url.isValid())
            return false;
        if (!hasGraphicalSession()) {
            warnFromSession(QStringLiteral("Could not open %1: there is no graphical session to open it in.")
                                .arg(url.toString()));
            return false;
        }
        return openOnMain(url);
    }

    bool reveal(const QString& path) override
    {
        if (path.isEmpty())
            return false;
        if (!hasGraphicalSession()) {
            warnFromSession(
                QStringLiteral("Could not show %1: there is no graphical session to show it in.").arg(path));
            return false;
        }
        const QString absolute = QFileInfo(path).absoluteFilePath();
        dispatch::main().async([absolute] { showInFileManager(absolute); });
        return true;
    }
};

class DesktopUserSession : public UserSession {
public:
    Pasteboard& pasteboard() override { return pasteboard_; }
    Workspace& workspace() override { return opener_; }

private:
    // The clipboard when there is a graphical session, a pasteboard of its own otherwise.
    ClipboardPasteboard pasteboard_;
    SessionOpener opener_;
};

} // namespace

std::shared_ptr<UserSession> makeDesktopUserSession()
{
    return std::make_shared<DesktopUserSession>();
}

} // namespace larkspan::platform
