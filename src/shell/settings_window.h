#pragma once

#include <optional>
#include <QRect>
#include <QSize>
#include <QString>

namespace larkspan {

class ActionRunner;
class SettingsNav;
class WindowPresenter;

// The size the settings window opens at: what its content asks for, no larger than the screen's
// work area leaves once the window manager's title bar (`titleAllowance`) is counted, and never
// below what the window can shrink to. Without a known work area, what the content asks for.
QSize settingsWindowSize(QSize wanted, QSize smallest, std::optional<QRect> workArea, int titleAllowance);

// The application's one window for everything the host sets up and checks. To open it on a
// tab, set SettingsNav's tab first, then show it; showing alone keeps the tab selected last. It
// opens as large as its content asks where the screen has room, fits the work area where it has
// not (its content then scrolls), and the host may resize it.
class SettingsWindow {
public:
    static const QString id;
    static const QString title;
    // Room left above the window for the window manager's title bar.
    static constexpr int titleAllowance = 48;
    // The window can be made this small; below the content's own minimum its content scrolls.
    static constexpr QSize smallest { 360, 280 };

    static void show(ActionRunner& runner);
    static void show(ActionRunner* runner, WindowPresenter& presenter, SettingsNav& nav);
};

} // namespace larkspan
