/*
 * Joins the waiting-room card to the zoom link and the runner: a change in either comes out as
 * changed(), and button presses go to the runner. Only the fold is stored here; state() works out
 * the rest afresh on each call.
 */
#include "zoomlink/views/waiting_room_model.h"

#include "runner/action_runner.h"
#include "zoomlink/views/zoom_link_inputs.h"

namespace larkspan {

WaitingRoomModel::WaitingRoomModel(ActionRunner& runner, ZoomLink& zoom, QObject* parent)
    : QObject(parent)
    , runner_(runner)
    , zoom_(zoom)
{
    connect(&runner_, &ActionRunner::inFlightChanged, this, &WaitingRoomModel::changed);
    onZoomLinkChange(zoom_, this, [this] { Q_EMIT changed(); });
}

WaitingRoomState WaitingRoomModel::state() const
{
    return waitingRoomState(ZoomLinkInputs::of(zoom_), runner_.inFlight(), expanded_, maxRows_);
}

void WaitingRoomModel::setExpanded(bool expanded)
{
    if (expanded_ == expanded)
        return;
    expanded_ = expanded;
    // The card rebuilds on changed(), so this must come first: its expandedChanged() handler looks
    // at which parts the rebuild left showing.
    Q_EMIT changed();
    Q_EMIT expandedChanged();
}

void WaitingRoomModel::admitWaiting()
{
    runner_.run(HostAction::admitPeople);
}

void WaitingRoomModel::admitEveryone()
{
    runner_.run(HostAction::admitAll);
}

void WaitingRoomModel::admit(const ZoomPerson& person)
{
    runner_.admit(person);
}

void WaitingRoomModel::turnAway(const ZoomPerson& person)
{
    runner_.turnAway(person);
}

} // namespace larkspan
