#pragma once

#include <QTabWidget>

namespace larkspan {

class ActionRunner;
class SettingsNav;

// The whole content of the settings window: the tabs in their fixed order, the selected one
// bound both ways to the navigation's tag.
class SettingsView : public QTabWidget {
    Q_OBJECT
public:
    // `runner` goes to each tab's factory; without one (tests of the frame) every tab shows its
    // placeholder.
    SettingsView(SettingsNav& nav, ActionRunner* runner, QWidget* parent = nullptr);

    static constexpr int width = 640;
    static constexpr int height = 520;

private:
    void followNav(const QString& tag);
    void applyAccent();
    bool event(QEvent* event) override;

    SettingsNav& nav_;
    bool syncing_ = false;
};

} // namespace larkspan
