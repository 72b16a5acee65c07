#pragma once

#include "ui/tinted_label.h"

namespace larkspan {

class PresetStore;

// The line across the top of the settings window while presets.json cannot be saved: the same
// sentence the failure banner shows, gone once a save succeeds. A window of fixed size grows by
// the line's height while it shows, so no tab loses room; one the host sizes keeps its size.
class SaveProblemLine : public TintedLabel {
    Q_OBJECT

public:
    explicit SaveProblemLine(PresetStore& store, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    // Grows or shrinks a fixed-size window so the line adds to it rather than taking from the tabs.
    void fitWindow();

    PresetStore& store_;
    int grownBy_ = 0;
};

} // namespace larkspan
