#pragma once

#include "endpoint/appcast.h"
#include "endpoint/update_alert.h"

#include <functional>
#include <optional>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

namespace larkspan {

// The update check: fetches the feed, compares its version with ours, tells the application
// when a newer one exists, and on request offers the download. Nothing is ever downloaded or
// installed here: the download address goes to the user's browser through the installed
// desktop's workspace (platform/desktop.h).
class Updater {
public:
    // What the check needs from outside core. Start-up installs the real ones; tests fakes.
    struct Services {
        AlertPresenter* alert = nullptr; // none: the offer shows nothing (headless)
        std::optional<QSslConfiguration> ssl; // none: the system's trust store
        std::optional<QString> version; // none: this build's version
    };
    static void install(Services services);
    static void resetForTests();

    // This build's version, "0.0.0" when the build carries none.
    static QString currentVersion();

    // Called on the main thread with every appcast newer than this build.
    static std::function<void(const Appcast&)> onUpdateFound;

    // Fetches the feed and finishes with one sentence for the host, on the main thread. Never
    // blocks: the fetch runs on the main thread's event loop. With interactive on, a newer
    // version is offered at once and `done` waits for the host's answer.
    static void check(const QString& feed, bool interactive, std::function<void(const QString&)> done);

    // Whether version a is newer than b: dotted whole numbers, missing places counting 0;
    // pieces that are not whole numbers are left out.
    static bool isNewer(const QString& a, const QString& than);

    // Shows the update alert; "Download" opens the download address. Main thread only.
    static void offer(const Appcast& appcast);

    static const QString notSetUp;
};

} // namespace larkspan
