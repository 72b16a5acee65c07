/*
 * Declares the widget side of the tab: the model decides what is shown, and this class keeps
 * pointers to the widgets that show it. The widgets belong to Qt's parent tree and are not deleted
 * through these pointers. Model signals lead to the private refresh and rebuild methods, and the
 * public accessors hand out the live parts.
 */
#pragma once

#include "producer/views/producer_tab_model.h"
#include "producer/views/rehearsal_console_model.h"

#include <QList>
#include <QWidget>

// Pointers and references need no full type, so forward declarations are enough here and below.
// The two model headers are included because their types are held by value.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace larkspan {

class ClickableDisclosure;
class ElidedLabel;
class MiniSpinner;
class RehearsalConsole;
class RoundedBox;
class SkillCard;
class StagingCenter;

// The AI Producer tab of the settings window: connect the host's agent and prove the round
// trip, teach it skills and the host's name, and practise without anything being posted.
class ProducerTab : public QWidget {
    Q_OBJECT
public:
    // A pointer given here is borrowed, not owned, and what it points to must outlive the tab.
    struct Options {
        ProducerTestRun* test = nullptr; // null: the application's
        StagingCenter* staging = nullptr; // null: the application's
        ProducerTabModel::Options model;
        RehearsalConsoleModel::Options practice;
    };

    explicit ProducerTab(ActionRunner& runner);
    ProducerTab(ActionRunner& runner, Options options, QWidget* parent = nullptr);

    ProducerTabModel& model() { return model_; }
    // Returns a copy of the list, which does not follow later changes to cards_.
    QList<SkillCard*> skillCards() const { return cards_; }
    RehearsalConsole* practiceRoom() const { return room_; }
    QWidget* teachingBlock() const { return teaching_; }
    // Opens the custom skill sheet (window-modal) and answers it.
    QWidget* openCustomSkillSheet();

protected:
    void showEvent(QShowEvent*) override;

private:
    QWidget* section(const QString& header, QWidget* content, const QString& footer = {});
    QWidget* buildIntro();
    QWidget* buildReadiness();
    QWidget* buildStepOne();
    QWidget* buildStepTwo();
    QWidget* buildStepThree();
    void refresh();
    void refreshReadiness(const ProducerTabState& v);
    void refreshStepOne(const ProducerTabState& v);
    void refreshStepTwo(const ProducerTabState& v);
    void refreshStepThree(const ProducerTabState& v);
    void rebuildCards();

    // Members are initialised in the order they are declared, whatever order the constructor
    // lists.
    ActionRunner& runner_;
    StagingCenter& staging_;
    RehearsalConsoleModel::Options practiceOptions_;
    // Destroyed before the QWidget base deletes the child widgets, so a child's destructor must
    // not reach for the model.
    ProducerTabModel model_;
    QWidget* content_ = nullptr;

    // readiness
    QWidget* readyBox_ = nullptr;
    QLabel* readySubtitle_ = nullptr;
    // Takes turns with readyBox_: a refresh shows one and hides the other.
    QWidget* notReadyBox_ = nullptr;
    QLabel* progress_ = nullptr;
    // Its rows live only until the next refresh, so no pointer to one may be kept.
    QVBoxLayout* readinessRows_ = nullptr;

    // step 1
    QCheckBox* access_ = nullptr;
    // An entry's index has to match its place in agentProviders::providers(), since the state's
    // kindIndex is a position in that list.
    QComboBox* kind_ = nullptr;
    QLabel* kindCaption_ = nullptr;
    QWidget* keyBox_ = nullptr;
    // Mirrors the model's unsaved key text; a successful save empties it through the next refresh.
    QLineEdit* keyField_ = nullptr;
    QPushButton* keySave_ = nullptr;
    QWidget* keySavedRow_ = nullptr;
    QWidget* agentMissing_ = nullptr;
    QLabel* agentMissingTitle_ = nullptr;
    QWidget* agentFound_ = nullptr;
    QLabel* agentMark_ = nullptr;
    MiniSpinner* agentSpinner_ = nullptr;
    QWidget* registration_ = nullptr;
    QLabel* registrationMark_ = nullptr;
    QWidget* registrationChecking_ = nullptr;
    QWidget* registrationOffer_ = nullptr;
    QPushButton* registerButton_ = nullptr;
    QLabel* registerMessage_ = nullptr;
    ClickableDisclosure* advanced_ = nullptr;
    ElidedLabel* serverPath_ = nullptr;
    QLineEdit* customCommand_ = nullptr;
    QWidget* runsRow_ = nullptr;
    QLabel* runsLabel_ = nullptr;
    ElidedLabel* runsCommand_ = nullptr;
    QWidget* missingBox_ = nullptr;
    QLabel* missingTools_ = nullptr;
    QLabel* testMark_ = nullptr;
    MiniSpinner* testSpinner_ = nullptr;
    QLabel* testHeadline_ = nullptr;
    QLabel* testSubline_ = nullptr;
    ClickableDisclosure* testDetails_ = nullptr;
    QLabel* testLog_ = nullptr;
    QPushButton* testButton_ = nullptr;
    QLabel* accessWarning_ = nullptr;
    QWidget* loginHelp_ = nullptr;
    QWidget* legacyRow_ = nullptr;

    // step 2
    QWidget* teaching_ = nullptr;
    QLineEdit* hostName_ = nullptr;
    QVBoxLayout* cardsLayout_ = nullptr;
    QList<SkillCard*> cards_;
    QLabel* saveResult_ = nullptr;
    QLabel* connectFirst_ = nullptr;
    QLabel* vaultLine_ = nullptr;

    // step 3
    QVBoxLayout* stepThree_ = nullptr;
    QLabel* practiceClosed_ = nullptr;
    RehearsalConsole* room_ = nullptr;
};

} // namespace larkspan
