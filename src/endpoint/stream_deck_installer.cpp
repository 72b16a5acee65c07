#include "endpoint/stream_deck_installer.h"

#include "endpoint/plugin_folder.h"
#include "engine/event_log.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/dispatch.h"
#include "platform/paths.h"
#include "platform/stream_deck_host.h"

#include <QDir>
#include <QFileInfo>

namespace larkspan {

namespace {

bool existsAt(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Puts the folder `staged` in the place of `installed`: the installed one steps aside, the new one
// takes its name, and only then does the old one go (or come back, should the new one not fit).
std::optional<QString> replaceFolder(const QString& installed, const QString& staged)
{
    const QFileInfo place(installed);
    const QString aside
        = place.absolutePath() + QStringLiteral("/.") + place.fileName() + QStringLiteral(".old");
    const bool hadOne = existsAt(installed);
    if (hadOne) {
        if (existsAt(aside)) {
            if (auto failure = pluginFolder::remove(aside))
                return failure;
        }
        if (!QDir().rename(installed, aside))
            return QStringLiteral("“%1” couldn't be moved aside.").arg(QDir::toNativeSeparators(installed));
    }
    if (!QDir().rename(staged, installed)) {
        if (hadOne)
            QDir().rename(aside, installed);
        return QStringLiteral("The copy couldn't be moved to “%1”.").arg(QDir::toNativeSeparators(installed));
    }
    if (hadOne)
        pluginFolder::remove(aside); // the old copy only takes room now; the new one is in place
    return std::nullopt;
}

std::optional<platform::RunningApplication> firstRunning(platform::Workspace& workspace, const QString& id)
{
    for (const auto& app : workspace.runningApplications()) {
        if (app.bundleId == id)
            return app;
    }
    return std::nullopt;
}

// Waits (blocking this background thread) for the old instance to go, at most 10 seconds,
// then opens the application again on the main queue when it can still be found.
void relaunch(const std::shared_ptr<platform::Desktop>& desktop, const QString& id)
{
    platform::Workspace& workspace = desktop->workspace();
    waitUntil(desktop->clock(), 10.0, 0.3, [&] { return !firstRunning(workspace, id); });
    const auto url = workspace.urlForApplication(id);
    if (!url)
        return;
    dispatch::main().async([desktop, url = *url] { desktop->workspace().openApplication(url); });
}

} // namespace

const QString StreamDeckInstaller::pluginID = QStringLiteral("com.quorvane.larkspan.sdPlugin");
const QString StreamDeckInstaller::oldPluginID = QStringLiteral("com.quorvane.vortaline.sdPlugin");

QString StreamDeckInstaller::streamDeckBundleID()
{
    return platform::streamDeckHost::applicationID();
}

QString StreamDeckInstaller::pluginsDir()
{
    return platform::streamDeckHost::pluginsDir();
}

QString StreamDeckInstaller::installedPluginURL()
{
    return pluginsDir() + u'/' + pluginID;
}

std::optional<QString> StreamDeckInstaller::bundledPluginURL()
{
    const QString bundled = paths::resources() + u'/' + pluginID;
    if (!QFileInfo(bundled).isDir())
        return std::nullopt;
    return bundled;
}

std::optional<QString> StreamDeckInstaller::streamDeckAppURL()
{
    return platform::currentDesktop()->workspace().urlForApplication(streamDeckBundleID());
}

QString StreamDeckInstaller::folderHash(const QString& folder)
{
    return pluginFolder::digest(folder);
}

StreamDeckInstaller::Status StreamDeckInstaller::status()
{
    if (!streamDeckAppURL() && !existsAt(pluginsDir()))
        return Status::streamDeckMissing;
    if (!existsAt(installedPluginURL()))
        return Status::notInstalled;
    const auto bundled = bundledPluginURL();
    if (!bundled)
        return Status::installed;
    return folderHash(*bundled) == folderHash(installedPluginURL()) ? Status::installed : Status::outdated;
}

std::pair<bool, QString> StreamDeckInstaller::install(bool restartStreamDeck)
{
    const auto bundled = bundledPluginURL();
    if (!bundled)
        return { false, QStringLiteral("The plugin is missing from this build of Larkspan.") };
    if (!streamDeckAppURL() && !existsAt(pluginsDir()))
        return { false, QStringLiteral("Stream Deck isn't installed on this computer.") };

    const QString couldNot = QStringLiteral("Could not copy the plugin: ");
    if (!QDir().mkpath(pluginsDir()))
        return { false, couldNot + QStringLiteral("The folder “%1” couldn't be created.").arg(pluginsDir()) };
    const QString installed = installedPluginURL();
    // The new copy is made whole beside the installed one before that one goes: a copy that fails
    // (a full disk) leaves the installed plug-in as it was.
    const QString staged = pluginsDir() + QStringLiteral("/.") + pluginID + QStringLiteral(".new");
    if (existsAt(staged)) {
        if (auto failure = pluginFolder::remove(staged))
            return { false, couldNot + *failure };
    }
    if (auto failure = pluginFolder::copy(*bundled, staged))
        return { false, couldNot + *failure };
    if (auto failure = replaceFolder(installed, staged)) {
        pluginFolder::remove(staged);
        return { false, couldNot + *failure };
    }
    const QString old = pluginsDir() + u'/' + oldPluginID;
    if (existsAt(old))
        pluginFolder::remove(old); // the earlier name only clutters; failing to remove it is harmless

    eventLog::log(QStringLiteral("streamdeck"), QStringLiteral("OK"), 0, QStringLiteral("plugin installed"));

    if (!restartStreamDeck)
        return { true, QStringLiteral("Plugin installed. Restart Stream Deck to load it.") };
    const std::shared_ptr<platform::Desktop> desktop = platform::currentDesktop();
    const QString id = streamDeckBundleID();
    if (const auto running = firstRunning(desktop->workspace(), id)) {
        desktop->workspace().terminate(running->pid);
        dispatch::global([desktop, id] { relaunch(desktop, id); });
        return { true,
            QStringLiteral("Plugin installed. Stream Deck is restarting — the Larkspan actions will appear "
                           "in its action list.") };
    }
    const auto url = streamDeckAppURL();
    if (!url)
        return { true, QStringLiteral("Plugin installed. Open Stream Deck to use it.") };
    desktop->workspace().openApplication(*url);
    return { true,
        QStringLiteral("Plugin installed and Stream Deck launched. Look for the Larkspan actions.") };
}

} // namespace larkspan
