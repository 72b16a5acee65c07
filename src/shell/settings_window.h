#pragma once

#include <QString>

namespace larkspan {

class ActionRunner;
class SettingsNav;
class WindowPresenter;

// The application's one window for everything the host sets up and checks. To open it on a
// tab, set SettingsNav's tab first, then show it; showing alone keeps the tab selected last.
class SettingsWindow {
public:
    static const QString id;
    static const QString title;

    static void show(ActionRunner& runner);
    static void show(ActionRunner* runner, WindowPresenter& presenter, SettingsNav& nav);
};

} // namespace larkspan
