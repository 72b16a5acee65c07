/*
 * Copies the link's getters into one value and subscribes a receiver to the signals behind those
 * fields.
 */
#include "zoomlink/views/zoom_link_inputs.h"

namespace larkspan {

ZoomLinkInputs ZoomLinkInputs::of(const ZoomLink& zoom)
{
    ZoomLinkInputs v;
    v.state = zoom.state();
    v.meetingKind = zoom.meetingKind();
    v.isLinked = zoom.isLinked();
    v.inMeeting = zoom.inMeeting();
    v.people = zoom.people();
    v.waiting = zoom.waiting();
    v.spotlighted = zoom.spotlighted();
    return v;
}

// The host flag is not among the copied inputs, so iAmHostChanged is left out. A change of several
// fields calls back once per signal.
void onZoomLinkChange(ZoomLink& zoom, QObject* receiver, const std::function<void()>& changed)
{
    for (auto signal : { &ZoomLink::stateChanged, &ZoomLink::inMeetingChanged, &ZoomLink::meetingKindChanged,
             &ZoomLink::peopleChanged, &ZoomLink::waitingChanged, &ZoomLink::spotlightedChanged,
             &ZoomLink::isLinkedChanged })
        QObject::connect(&zoom, signal, receiver, changed);
}

} // namespace larkspan
