#pragma once

#include <QTabWidget>

namespace larkspan {

class ActionRunner;
class SettingsNav;

// The whole content of the settings window: the tabs in their fixed order, the selected one
// bound both ways to the navigation's tag.
class FocusRing;

class SettingsView : public QTabWidget {
    Q_OBJECT
public:
    // `runner` goes to each tab's factory; without one (tests of the frame) every tab shows its
    // placeholder.
    SettingsView(SettingsNav& nav, ActionRunner* runner, QWidget* parent = nullptr);

    FocusRing* focusRing() const { return focusRing_; }
    // A tab's content (each sits in a scrolling area of its own), and the shown tab's.
    QWidget* page(int index) const;
    QWidget* currentPage() const;

    // The size the window opens at where the screen has room and the fonts fit in it; a larger
    // font makes it ask for more (minimumSizeHint), a smaller screen gives it less.
    static constexpr int width = 640;
    static constexpr int height = 520;

    QSize sizeHint() const override;

private:
    void followNav(const QString& tag);
    void applyAccent();
    bool event(QEvent* event) override;

    SettingsNav& nav_;
    FocusRing* focusRing_ = nullptr;
    bool syncing_ = false;
};

} // namespace larkspan
