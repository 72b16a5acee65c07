#include "shell/application.h"

#include "endpoint/updater.h"
#include "panels/indicator_outline_style.h"
#include "platform/application_object.h"
#include "platform/console.h"
#include "platform/quit_signals.h"
#include "platform/single_instance.h"
#include "shell/app_startup.h"
#include "shell/message_box_alert.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <QApplication>

namespace larkspan {

int runApplication(int& argc, char** argv, const QString& openedUrl)
{
    // A quit signal is answered from here on, whatever the main thread is doing: it arms the
    // quit's deadline at once, and the event loop quits once it runs.
    platform::waitForQuitSignals();
    // Exactly one copy runs: the one that holds the lock. Every other start hands its link (or
    // "reopen") to it and ends, however many start in the same instant.
    const bool views = platform::hasDisplay();
    // Started by an agent's tool server, not by the host: however many such starts come at once,
    // none opens a window in the copy that runs. Programs this copy starts do not inherit it.
    const bool inBackground = qgetenv(startKindVariable) == "background";
    qunsetenv(startKindVariable);
    const QString message = !openedUrl.isEmpty() ? openedUrl
        : inBackground                           ? backgroundStartMessage
                                                 : QStringLiteral("reopen");
    auto instance = std::make_shared<SingleInstance>();
    instance->setHasDisplay(views);
    // A copy without a display (started over SSH, or by an agent outside the desktop session)
    // has no window or tray icon to hand anything to: a start from the desktop takes its place.
    const bool replacing = views && SingleInstance::runningCopyHasNoDisplay();
    const SingleInstance::Start start = replacing
        ? instance->replaceCopyWithoutDisplay(
            inBackground ? quitForDisplayInBackgroundMessage : quitForDisplayMessage, message, 20.0)
        : instance->forwardOrClaim(message, 20.0);
    switch (start) {
    case SingleInstance::Start::forwarded:
        return 0;
    case SingleInstance::Start::noAnswer:
        console::printErr(replacing
                ? QStringLiteral("larkspan: a copy of Larkspan without a display is running and did not quit")
                : QStringLiteral("larkspan: another copy of Larkspan is running but does not answer"));
        return 1;
    case SingleInstance::Start::refused:
        console::printErr(QStringLiteral("larkspan: ") + instance->problem());
        return 1;
    case SingleInstance::Start::claimed:
        break;
    }
    // Asked to quit while it looked for a running copy: nothing has started yet.
    if (platform::quitSignalled())
        return 0;

    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<MessageBoxAlert> alert;
    if (views) {
        platform::chooseWindowPlatform();
        auto gui = std::make_unique<QApplication>(argc, argv);
        gui->setStyle(new IndicatorOutlineStyle);
        // Closing the last window leaves the application running in the tray.
        gui->setQuitOnLastWindowClosed(false);
        app = std::move(gui);
        alert = std::make_unique<MessageBoxAlert>();
    } else {
        app = platform::makeApplicationObject(argc, argv);
        console::printErr(
            QStringLiteral("larkspan: no display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM "
                           "are unset), so Larkspan runs without windows, tray icon or hotkeys"));
    }
    QCoreApplication::setApplicationName(QStringLiteral("Larkspan"));
    if (views)
        Updater::install({ alert.get(), std::nullopt, std::nullopt });

    AppStartupServices services
        = views ? AppStartupServices::withViews(alert.get()) : AppStartupServices::headless();
    services.instance = instance;
    AppStartup startup(std::move(services));
    // Before the endpoint answers anyone: a quit asked for as soon as it does is a clean one. The
    // quit itself runs from the event loop, once the start-up is done.
    startup.quitOnSignals();
    if (const auto status = startup.launch(openedUrl))
        return *status;
    // Someone at a terminal (make run) learns where Larkspan went and how to end it.
    if (console::errIsTerminal())
        console::printErr(startup.startupNotice());
    const int status = QCoreApplication::exec();
    // The quit has been answered: the engine queue has drained (or had its 5 s). Downloads and
    // endpoint requests still under way end with the process instead of holding up its exit
    // (the application object would otherwise wait for every pooled thread to finish).
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace larkspan
