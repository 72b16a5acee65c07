#pragma once

#include "zoomlink/views/waiting_room_state.h"

#include <QObject>

namespace larkspan {

class ActionRunner;
class ZoomLink;

// The logic behind the waiting-room card: what it shows, whether its list is unfolded, and
// what its buttons ask the runner to do.
class WaitingRoomModel : public QObject {
    Q_OBJECT

public:
    WaitingRoomModel(ActionRunner& runner, ZoomLink& zoom, QObject* parent = nullptr);

    WaitingRoomState state() const;
    int maxRows() const { return maxRows_; }

    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);
    void toggleExpanded() { setExpanded(!expanded_); }

    // The header's button: everyone but the likely notetakers.
    void admitWaiting();
    // "Admit everyone, notetakers too".
    void admitEveryone();
    void admit(const ZoomPerson& person);
    void turnAway(const ZoomPerson& person);

Q_SIGNALS:
    // Whenever the connection, the runner's work or the folding changes.
    void changed();
    // After the changed() that folding or unfolding the list brings.
    void expandedChanged();

private:
    ActionRunner& runner_;
    ZoomLink& zoom_;
    bool expanded_ = false;
    const int maxRows_ = waitingRoom::maxRows;
};

} // namespace larkspan
