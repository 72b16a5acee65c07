#pragma once

#include "panels/quick_panel_state.h"
#include "producer/views/producer_card_models.h"
#include "ui/settings_tab_tag.h"
#include "ui/view_scheduler.h"

#include <functional>
#include <optional>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>

namespace larkspan {

class ActionRunner;
class PanelEditing;
class PeopleFinderQuery;
class QuestionRadar;
class StagingCenter;
class ZoomLink;

// What the Quick Panel's model reaches outside the objects it observes. Empty members get the
// application's own (defaultServices()).
struct QuickPanelModelServices {
    ViewScheduler mainAfter; // the clearing timer, the chip's pulse, re-measuring
    std::function<QDateTime()> now; // the pending rows' clock
    std::function<void()> hidePanel;
    std::function<void()> makeKey; // the panel takes the keyboard
    std::function<void(double contentHeight)> resizePanel;
    std::function<void(SettingsTabTag tab)> openSettings; // the settings window on a tab
    std::function<void(const QString& message)> showInfo;
    std::function<bool(const QUrl& url)> openUrl; // the person's own opener
    std::function<bool(const QString& path)> reveal;
    std::function<std::optional<double>()> screenAvailableHeight; // the primary screen's
    std::function<bool()> screenReader;
    std::function<QString()> producerFolder;
};

// The Quick Panel's state and commands. Made with the panel's window and kept as long as it, so
// the timer that clears the last result runs whether the panel shows or not, and the panel's own
// view state (questions unfolded, the chip's scale, the measured list height) survives hiding and
// showing. Main thread only.
class QuickPanelModel : public QObject {
    Q_OBJECT
public:
    struct Observed {
        ActionRunner& runner;
        QuestionRadar& radar;
        StagingCenter& staging;
        ZoomLink& zoom;
        PanelEditing& editState;
        PeopleFinderQuery& finder;
    };

    QuickPanelModel(
        Observed observed, bool compact, QuickPanelModelServices services = {}, QObject* parent = nullptr);
    ~QuickPanelModel() override;

    static QuickPanelModelServices defaultServices();

    bool compact() const { return compact_; }
    QuickPanelState state() const;
    // The state's controlsAlwaysVisible alone, asked on every hover: a screen reader is listening.
    bool controlsAlwaysVisible() const { return services_.screenReader(); }
    ActionRunner& runner() const { return o_.runner; }
    PanelEditing& editState() const { return o_.editState; }
    ZoomLink& zoom() const { return o_.zoom; }
    PeopleFinderQuery& finder() const { return o_.finder; }
    QDateTime now() const { return services_.now(); }

    // ---- view state
    bool questionsExpanded() const { return questionsExpanded_; }
    double chipScale() const { return chipScale_; }
    std::optional<QUuid> hoveredQuestion() const { return hoveredQuestion_; }
    void setHoveredQuestion(const std::optional<QUuid>& id);
    void leaveQuestion(const QUuid& id); // none only if the row under the pointer was this one
    double questionListHeight() const { return questionListHeight_; }
    double questionListShownHeight() const { return std::min(questionListHeight_, 150.0); }
    void setQuestionListHeight(double height);
    int remeasureTick() const { return remeasureTick_; }

    // ---- commands
    void pressRow(const QuickItem& item);
    void escape();
    void pressDot();
    void openSettings(SettingsTabTag tab);
    void close();
    void dismissWelcome();
    void chooseItems() { openSettings(SettingsTabTag::quickPanel); }

    void showEarlierDrafts();
    // A draft card began or ended its edit (or keeps the host's words after its reply left):
    // while it does, the card stays in the panel whatever arrives.
    void setDraftEdited(const StagedMessage& m, bool edited);
    void approve(const QString& messageId, const std::optional<QString>& editedText);
    void dismissStaged(const QString& messageId);
    void dismissFailed(const QString& askId);
    void fixBlocker();
    void refine(const RefineItem& item, const QString& messageId);
    QString producerFolder() const { return services_.producerFolder(); }

    void toggleQuestions();
    void draftAnswer(const QUuid& questionId);
    void spotlightAsker(const QUuid& questionId);
    void markAnswered(const QUuid& questionId);
    void clearAllQuestions();

    // The panel came on screen: stale drafts and asks go.
    void panelShown();
    // The view measured its column: the panel is fitted to it. Answers the height the panel's
    // content gets, less than the column's when the cap holds it.
    double measured(double contentHeight);
    // Asks the view for a new measurement one turn of the main queue from now.
    void remeasure();

Q_SIGNALS:
    void stateChanged();
    void remeasureRequested();
    void chipScaleChanged();
    void hoveredQuestionChanged();
    void questionListHeightChanged();

private:
    void changed() { Q_EMIT stateChanged(); }
    void restartClearing();
    void questionsArrived();
    void meetingChanged();
    void peopleChanged();
    std::optional<ChatQuestion> question(const QUuid& id) const;

    Observed o_;
    const bool compact_;
    QuickPanelModelServices services_;

    bool questionsExpanded_ = false;
    double chipScale_ = 1.0;
    std::optional<QUuid> hoveredQuestion_;
    double questionListHeight_ = 150;
    int remeasureTick_ = 0;
    QList<StagedMessage> edited_; // the drafts being edited, in the order their edits began

    std::optional<LastResult> clearKey_;
    dispatch::Cancellable clearTask_;
    int unansweredCount_ = 0;
    qsizetype peopleCount_ = 0;
};

} // namespace larkspan
