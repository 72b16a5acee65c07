#pragma once

#include <optional>
#include <QString>
#include <utility>

namespace larkspan {

// Finds out whether the Stream Deck application and our plug-in are present and current, and
// installs or updates the plug-in by copying the bundled folder into the application's
// plug-ins folder, optionally restarting the application so it loads the new copy. Keeps no
// state: every call looks at the file system and the running applications afresh. The
// applications are those of the installed desktop (platform/desktop.h), and the relaunch waits
// by its clock.
class StreamDeckInstaller {
public:
    enum class Status { streamDeckMissing, notInstalled, installed, outdated };

    static const QString pluginID; // "com.quorvane.larkspan.sdPlugin"
    static const QString oldPluginID; // the plug-in's earlier name, removed on every install
    static QString streamDeckBundleID();
    static QString pluginsDir();
    static QString installedPluginURL();
    static std::optional<QString> bundledPluginURL();
    static std::optional<QString> streamDeckAppURL();

    // Synchronous file-system and workspace checks.
    static Status status();

    // Slow (copies a folder): callers run it off the main thread. With a restart, a running
    // Stream Deck is asked to quit and reopened in the background once it has gone (or after
    // 10 seconds at most).
    static std::pair<bool, QString> install(bool restartStreamDeck = true);

    // The digest that tells the bundled and installed copies apart.
    static QString folderHash(const QString& folder);
};

} // namespace larkspan
