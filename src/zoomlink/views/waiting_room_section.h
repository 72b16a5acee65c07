#pragma once

#include "ui/motion.h"
#include "ui/rounded_box.h"
#include "zoomlink/views/people_section.h"
#include "zoomlink/views/waiting_room_state.h"

class QAbstractButton;
class QPushButton;
class QVBoxLayout;

namespace larkspan {

class ActionRunner;
class PanelIconButton;

// The Quick Panel's waiting-room card: how many people wait to be let in, which of them look
// like notetaker bots, and the controls that admit them all, admit all but the notetakers, or
// admit and remove people one by one. Shows only while connected with someone waiting.
class WaitingRoomSection : public PeopleSection {
    Q_OBJECT
public:
    // `compact` is the panel's style; the card looks the same in both.
    explicit WaitingRoomSection(ActionRunner& runner, ZoomLink& zoom = ZoomLink::shared(),
        bool compact = false, QWidget* parent = nullptr);

    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);
    void toggleExpanded() { setExpanded(!expanded_); }
    int maxRows() const { return maxRows_; }

    WaitingRoomState model() const;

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
    // The card fades in when it appears in a panel on screen, and out when it goes: it keeps
    // its last content meanwhile, lets clicks through, and leaves once faded.
    void fadeIn();
    void fadeOut();
    // What unfolding or folding the list brought into view springs into place.
    void springOpened(QWidget* part);
    QWidget* row(const WaitingRowState& row);

    ActionRunner& runner_;
    ZoomLink& zoom_;
    const bool compact_;
    bool expanded_ = false;
    const int maxRows_ = waitingRoom::maxRows;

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
