#pragma once

#include "panels/quick_panel_model.h"
#include "ui/motion.h"

#include <optional>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QLabel;
class QScrollArea;
class QShortcut;
class QVBoxLayout;

namespace larkspan {

class ActionRunner;
class KeyboardFocusRing;
class PanelIconButton;
class PanelKeyboard;
class QuestionChip;
class StagedCard;

// The whole content of the Quick Panel: one fixed-width column (240 points at the right edge,
// 400 floating) drawn from the model's state. It measures itself after every change and has
// the registry fit the panel to it. Escape hides the panel (or ends an edit in it); the rows'
// bare keys work while the panel has the keyboard and no editor in it is active. Every row and
// button is reached with Tab and the arrows and pressed with Space or Return; the one that has
// the keyboard wears a ring, and while one has it the controls that otherwise show only under
// the pointer show too.
class QuickPanelView : public QWidget {
    Q_OBJECT
public:
    // On the application's shared objects.
    QuickPanelView(ActionRunner& runner, bool compact, QWidget* parent = nullptr);
    // On a model the caller made; the view owns it from now on.
    explicit QuickPanelView(QuickPanelModel* model, QWidget* parent = nullptr);

    QuickPanelModel& model() const { return *model_; }
    // The clock and Reduce Motion the panel's controls move on (the desktop's until set).
    void setMotion(Motion motion);

    // The slots the people views fill.
    QWidget* waitingRoomSlot() const { return waitingSlot_; }
    QWidget* peopleFinderSlot() const { return finderSlot_; }
    // What the view shows now, for tests.
    QList<QShortcut*> rowShortcuts() const { return shortcuts_; }
    QList<StagedCard*> stagedCards() const;
    double lastMeasuredHeight() const { return lastMeasured_; }
    PanelKeyboard& keyboard() const { return *keyboard_; }
    KeyboardFocusRing& focusRing() const { return *ring_; }

    // Lays the column out and hands its height to the model.
    void measure();
    // Changes of the model are drawn once per turn of the event loop, however many arrive; this
    // draws one still waiting now (before the panel is placed for a show).
    void refreshNow();
    bool refreshPending() const { return refreshPending_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void scheduleRefresh();
    void refresh();
    void showControls();
    bool controlsShown() const;
    void followKeyboard();
    void revealFocusLater();
    void fillHeader(const QuickPanelState& s);
    void fillGrip(const QuickPanelState& s);
    void fillStaged(const QuickPanelState& s);
    void fillQuestions(const QuickPanelState& s);
    void fillRows(const QuickPanelState& s);
    void fillFootnote(const QuickPanelState& s);
    void fillHint(const QuickPanelState& s);
    void updateQuestionHover();
    QWidget* rowWidget(const QuickRowState& row);
    void animateResult(QWidget* row, const QColor& wash, bool arriving);

    QuickPanelModel* model_;
    PanelKeyboard* keyboard_ = nullptr;
    KeyboardFocusRing* ring_ = nullptr;
    QWidget* background_ = nullptr;
    QWidget* outline_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* body_ = nullptr; // what scrolls: the padded column
    QVBoxLayout* column_ = nullptr;
    QWidget* header_ = nullptr;
    QLabel* headerCombo_ = nullptr;
    PanelIconButton* dot_ = nullptr;
    PanelIconButton* gear_ = nullptr;
    PanelIconButton* close_ = nullptr;
    QWidget* staged_ = nullptr;
    QWidget* waitingSlot_ = nullptr;
    QWidget* questions_ = nullptr;
    QWidget* finderSlot_ = nullptr;
    QWidget* rows_ = nullptr;
    QWidget* footnote_ = nullptr;
    QLabel* footnoteText_ = nullptr;
    QWidget* hint_ = nullptr;
    QLabel* hintText_ = nullptr;
    QScrollArea* questionScroll_ = nullptr;
    QuestionChip* chip_ = nullptr; // kept while the section shows, so its pulse runs on
    QHash<QString, QPointer<StagedCard>> cards_;
    QList<QShortcut*> shortcuts_;
    QList<QPair<QUuid, QWidget*>> questionButtons_;
    Motion motion_ = Motion::desktop();
    MotionHandle listSpring_; // the questions list unfolding
    MotionHandle earlierSpring_; // the earlier replies coming in
    bool listFolded_ = false; // the questions section showed with its list folded
    bool revealingEarlier_ = false; // the earlier replies were asked for, not drawn yet
    QSet<QString> stagedShown_; // the ids of the replies drawn last
    // The row whose result (tick or cross, and wash) is drawn, and how it went.
    struct ShownResult {
        QString item;
        bool ok = false;
        bool operator==(const ShownResult&) const = default;
    };
    std::optional<ShownResult> resultShown_;
    QPointer<QWidget> badgeShown_;
    QPointer<QWidget> badgeGhost_; // the tick or cross that went, shrinking away
    MotionHandle resultMotion_;
    bool hovered_ = false;
    bool keyboardInUse_ = false; // a control of the panel has the keyboard
    bool refreshing_ = false;
    bool refreshPending_ = false;
    double lastMeasured_ = 0;
};

} // namespace larkspan
