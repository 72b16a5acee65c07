#pragma once

#include "shell/home_tab_model.h"

#include <QWidget>

class QVBoxLayout;

namespace larkspan {

// The settings window's "home" tab: the hero, the three status tiles, up to two cards of what
// to do next, and the "Before you go live" checklist once nothing is left to do.
class HomeTab : public QWidget {
    Q_OBJECT
public:
    explicit HomeTab(ActionRunner& runner, HomeTabServices services = {}, QWidget* parent = nullptr);

    HomeTabModel& model() { return model_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void render();

    HomeTabModel model_;
    QVBoxLayout* dynamic_;
    QWidget* current_ = nullptr;
    ActionRunner& runner_;
};

} // namespace larkspan
