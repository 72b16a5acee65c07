#pragma once

#include "engine/skill_config.h"

#include <functional>
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace larkspan {

class StoredTextEdit;

// The sheet that adds a skill of the host's own from a name, one phrase and free-text steps.
// It only hands the new skill over; nothing is saved until the tab's "Save & teach".
class CustomSkillSheet : public QDialog {
    Q_OBJECT
public:
    CustomSkillSheet(std::function<void(const SkillConfig&)> onCreate, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return name_; }
    QLineEdit* phraseField() const { return phrase_; }
    StoredTextEdit* stepsField() const { return steps_; }
    QPushButton* addButton() const { return add_; }

private:
    void refresh();

    std::function<void(const SkillConfig&)> onCreate_;
    QLineEdit* name_ = nullptr;
    QLineEdit* phrase_ = nullptr;
    StoredTextEdit* steps_ = nullptr;
    QPushButton* add_ = nullptr;
};

} // namespace larkspan
