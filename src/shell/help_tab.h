#pragma once

#include "shell/help_tab_model.h"
#include "ui/motion.h"

#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace larkspan {

class ActionRunner;
class ClickableDisclosure;
class MiniSpinner;

// The settings window's "help" tab: diagnostics with the support report, the help links, and
// the updates section with its two update sources.
class HelpTab : public QWidget {
    Q_OBJECT
public:
    explicit HelpTab(ActionRunner& runner, HelpTabServices services = {}, QWidget* parent = nullptr);

    HelpTabModel& model() { return model_; }

    // Ends the rows' fade at once (screenshots).
    void settleAnimations();
    // The clock and Reduce Motion the rows' fades follow (the desktop's until set).
    void setMotion(Motion motion) { motion_ = motion.orDesktop(); }

private:
    void render();
    void rebuildRows();
    void fadeRows(bool in);

    HelpTabModel model_;
    Motion motion_ = Motion::desktop();
    QPushButton* runButton_;
    MiniSpinner* runSpinner_;
    QPushButton* copyButton_;
    QVBoxLayout* rowsLayout_;
    QList<QWidget*> rows_;
    bool fadingIn_ = false;
    MotionHandle fade_;
    QLabel* versionLine_;
    QPushButton* checkButton_;
    MiniSpinner* checkSpinner_;
    QLabel* updateStatus_;
    QLabel* packStatus_;
    ClickableDisclosure* sources_;
    QLineEdit* packField_;
    QLineEdit* feedField_;
};

} // namespace larkspan
