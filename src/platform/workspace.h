#pragma once

#include "platform/ax.h"

#include <optional>
#include <QList>
#include <QString>
#include <QUrl>

namespace larkspan::platform {

// One running application as the workspace lists it.
struct RunningApplication {
    ax::ProcessId pid = 0;
    QString bundleId; // empty when the application has none

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

// Where the keyboard is: the application, and its window where the desktop names one.
struct KeyboardFocus {
    RunningApplication application;
    QString window; // the desktop's own name for the window; empty where it names none

    friend bool operator==(const KeyboardFocus&, const KeyboardFocus&) = default;
};

// The running applications and the ways to start, activate and quit them.
class Workspace {
public:
    virtual ~Workspace() = default;
    // In the workspace's own order; the engines take the first match.
    virtual QList<RunningApplication> runningApplications() = 0;
    // The application in front, when there is one.
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // Brings the application to the front (an ordinary activation, no options).
    virtual bool activate(ax::ProcessId pid) = 0;
    // Which window has the keyboard; by default only the application in front is known.
    virtual std::optional<KeyboardFocus> keyboardFocus()
    {
        const auto front = frontmostApplication();
        if (!front)
            return std::nullopt;
        return KeyboardFocus { *front, {} };
    }
    // Gives the keyboard back to that window, or to its application where the window is unnamed.
    virtual bool giveKeyboardTo(const KeyboardFocus& focus) { return activate(focus.application.pid); }
    // Asks the application to quit, as its Quit command would; it may take its time or refuse.
    virtual bool terminate(ax::ProcessId pid) = 0;
    // Where the application with this bundle identifier is installed; none when it is not.
    virtual std::optional<QString> urlForApplication(const QString& bundleId) = 0;
    // Starts the application installed there (default configuration).
    virtual bool openApplication(const QString& location) = 0;
    // Opens a web address or a settings pane in the user's default handler.
    virtual bool openUrl(const QUrl& url) = 0;
    // Shows a file or folder selected in the file manager; false when nothing could show it.
    virtual bool reveal(const QString& path) = 0;
};

// A workspace that drives no applications: it lists none and starts, brings forward or quits
// none. What it can still do is open addresses and show files, which each subclass decides.
class OpenOnlyWorkspace : public Workspace {
public:
    QList<RunningApplication> runningApplications() override { return {}; }
    std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
    bool activate(ax::ProcessId) override { return false; }
    bool terminate(ax::ProcessId) override { return false; }
    std::optional<QString> urlForApplication(const QString&) override { return std::nullopt; }
    bool openApplication(const QString&) override { return false; }
};

} // namespace larkspan::platform
