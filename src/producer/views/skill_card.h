#pragma once

#include "engine/skill_config.h"

#include <functional>
#include <QWidget>

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace larkspan {

class ClickableDisclosure;

// One skill of Step 2: a switch, and while it is on its fill-in fields, the phrases that pick it,
// a warning when none is usable and a preview of the file "Save & teach" writes. Every edit
// changes the skill in the tab's list at once.
class SkillCard : public QWidget {
    Q_OBJECT
public:
    // `config` reaches the card's element of the list (read afresh, the list may have grown);
    // `hostName` is the setting as stored; `edited` runs after every change.
    SkillCard(std::function<SkillConfig&()> config, std::function<QString()> hostName,
        std::function<void()> onEdited, QWidget* parent = nullptr);

    bool detailsShown() const;
    bool warningShown() const;
    ClickableDisclosure* preview() const { return preview_; }
    QCheckBox* enabledBox() const { return enabled_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuildPhrases();
    void refresh();
    void edited();

    std::function<SkillConfig&()> config_;
    std::function<QString()> hostName_;
    std::function<void()> edited_;
    QCheckBox* enabled_ = nullptr;
    QWidget* details_ = nullptr;
    QVBoxLayout* phrases_ = nullptr;
    QWidget* warning_ = nullptr;
    ClickableDisclosure* preview_ = nullptr;
    QLabel* previewText_ = nullptr;
};

} // namespace larkspan
