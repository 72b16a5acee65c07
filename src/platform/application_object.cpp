/*
 * Decides whether the process gets a graphical or a plain application object, and runs work in a
 * way that suits the one made. The type of that object is the lasting record:
 * hasGraphicalSession() casts it, and runServingEvents() branches on the answer.
 */
#include "platform/application_object.h"

#include "platform/linux/session_kind.h"
#include "platform/linux/x11_session.h"

#include <QGuiApplication>
#include <QThread>

namespace larkspan::platform {

std::unique_ptr<QCoreApplication> makeApplicationObject(int& argc, char** argv)
{
    const bool simulated = qEnvironmentVariable("LARKSPAN_DESKTOP").startsWith(QLatin1String("sim:"));
    if (!simulated && X11Session::displayAnswers()) {
        // The display was just seen to answer, so the platform plug-in cannot fail to start.
        qputenv("QT_QPA_PLATFORM", "xcb");
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

int runServingEvents(const std::function<int()>& work)
{
    if (!hasGraphicalSession())
        return work();
    int status = 0;
    QThread* worker = QThread::create([&] { status = work(); });
    // The application lives on this thread, so quit is queued to it. Work that ends before exec()
    // starts therefore still ends the loop.
    QObject::connect(worker, &QThread::finished, QCoreApplication::instance(), &QCoreApplication::quit);
    worker->start();
    QCoreApplication::exec();
    // The worker writes status through a reference to this frame, so it must have ended before
    // status is read or the frame goes.
    worker->wait();
    delete worker;
    return status;
}

void chooseWindowPlatform()
{
    const QByteArray platform = sessionKind::windowPlatform(sessionKind::Environment::current());
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}

bool hasDisplay()
{
    for (const char* variable : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" }) {
        if (!qEnvironmentVariableIsEmpty(variable))
            return true;
    }
    return false;
}

bool hasGraphicalSession()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace larkspan::platform
