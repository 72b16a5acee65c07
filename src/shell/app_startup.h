#pragma once

#include <memory>
#include <optional>
#include <QString>

namespace larkspan {

class LocalAPI;

// The port the application's endpoint listens on: LARKSPAN_ENDPOINT_PORT when it holds a port
// number (the same variable larkspan-mcp reads to find it), else the endpoint's own.
quint16 endpointPortFromEnvironment();

// The headless application's launch: everything but windows, the tray and hotkeys, in the
// order the menu-bar application uses. Main thread; the Qt application object exists.
class AppStartup {
public:
    AppStartup();
    ~AppStartup();
    AppStartup(const AppStartup&) = delete;
    AppStartup& operator=(const AppStartup&) = delete;

    // Installs the desktop LARKSPAN_DESKTOP names and the meeting engines. A sentence saying
    // why not when the desktop cannot be installed; nothing else is started then.
    std::optional<QString> prepareDesktop();

    // Wires the shared objects to each other, starts the radar (when its setting is on), the
    // endpoint and the direct Zoom connection, and queues the start-up tasks.
    void launch();

    // The quit request: drains the engine queue (at most 5 s) and then quits the event loop.
    void requestQuit();

    LocalAPI* endpoint() const { return endpoint_.get(); }

private:
    void repairSettings();
    void wireRadar();
    void wireProducer();
    void startEndpoint();
    void startZoomLink();
    void queueStartupTasks();

    std::unique_ptr<LocalAPI> endpoint_;
    bool quitting_ = false;
};

} // namespace larkspan
