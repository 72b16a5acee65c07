#pragma once

#include "ui/motion.h"
#include "ui/rounded_box.h"
#include "zoomlink/views/people_section.h"
#include "zoomlink/views/waiting_room_model.h"

class QAbstractButton;
class QPushButton;
class QVBoxLayout;

namespace larkspan {

class ActionRunner;
class PanelIconButton;

// The Quick Panel's waiting-room card: how many people wait to be let in, which of them look
// like notetaker bots, and the controls that admit them all, admit all but the notetakers, or
// admit and remove people one by one. Shows only while connected with someone waiting. What it
// shows and what its buttons do is its model's; the card's own are its fades and springs.
class WaitingRoomSection : public PeopleSection {
    Q_OBJECT
public:
    // `compact` is the panel's style; the card looks the same in both.
    explicit WaitingRoomSection(ActionRunner& runner, ZoomLink& zoom = ZoomLink::shared(),
        bool compact = false, QWidget* parent = nullptr);

    WaitingRoomModel& model() { return model_; }

    bool expanded() const { return model_.expanded(); }
    void setExpanded(bool expanded) { model_.setExpanded(expanded); }
    void toggleExpanded() { model_.toggleExpanded(); }
    int maxRows() const { return model_.maxRows(); }

    // The clock and Reduce Motion the card's fades and spring follow (the desktop's until set).
    void setMotion(Motion motion) { motion_ = motion.orDesktop(); }

    // What the card shows now, for tests and screenshots.
    QWidget* card() const { return card_; }
    QAbstractButton* headerToggle() const { return header_; }
    QPushButton* admitButton() const { return admit_; }
    QPushButton* admitEveryoneButton() const { return admitEveryone_; }
    QList<QWidget*> rows() const { return rows_; }
    QString summaryText() const;
    QString moreText() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    // Says the header's new state to assistive technology and springs in what the fold brought.
    void onExpandedChanged();
    // The card fades in when it appears in a panel on screen, and out when it goes: it keeps
    // its last content meanwhile, lets clicks through, and leaves once faded.
    void fadeIn();
    void fadeOut();
    // What unfolding or folding the list brought into view springs into place.
    void springOpened(QWidget* part);
    QWidget* row(const WaitingRowState& row);

    WaitingRoomModel model_;
    const bool compact_;
    // Whether the summary line showed before the latest rebuild: folding the list springs it
    // into place only when the fold brought it.
    bool summaryShownBefore_ = false;

    RoundedBox* card_ = nullptr;
    QAbstractButton* header_ = nullptr;
    QLabel* headerIcon_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* chevron_ = nullptr;
    QPushButton* admit_ = nullptr;
    QLabel* summary_ = nullptr;
    QWidget* rowBox_ = nullptr;
    QLabel* more_ = nullptr;
    QWidget* admitEveryoneTarget_ = nullptr;
    QPushButton* admitEveryone_ = nullptr;
    QList<QWidget*> rows_;
    std::optional<WaitingRoomState> shown_;

    Motion motion_ = Motion::desktop();
    MotionHandle fade_;
    bool fadingOut_ = false;
    MotionHandle spring_;
};

} // namespace larkspan
