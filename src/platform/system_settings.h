#pragma once

#include <functional>
#include <QString>
#include <QStringList>

namespace larkspan {

// The desktop's own settings panes, opened for the person to change something only they may.
class SystemSettings {
public:
    // The accessibility pane: "gnome-control-center universal-access" where that program is
    // installed; nothing elsewhere. True when a pane was started.
    static bool openAccessibility();

    // How a pane's program is found and started; tests record instead. Empty functions put
    // the real ones back.
    struct Launcher {
        std::function<QString(const QString& program)> find; // full path, empty when missing
        std::function<bool(const QString& path, const QStringList& arguments)> start;
    };
    static void setLauncher(Launcher launcher);
};

} // namespace larkspan
