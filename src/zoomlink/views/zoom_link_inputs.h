#pragma once

#include "zoomlink/zoom_link.h"

#include <functional>
#include <QList>

class QObject;

namespace larkspan {

// What the people views read of the direct Zoom connection, copied into one plain value so
// their view-models are pure functions of it.
struct ZoomLinkInputs {
    ZoomLink::State state;
    ZoomLink::MeetingKind meetingKind = ZoomLink::MeetingKind::none;
    bool isLinked = false;
    bool inMeeting = false;
    QList<ZoomPerson> people;
    QList<ZoomPerson> waiting;
    QList<ZoomPerson> spotlighted;

    // The connection's one-line summary for this state (its problem text for a problem).
    QString summary() const { return ZoomLink::summaryFor(state, inMeeting, meetingKind); }
    bool connected() const { return state.kind == ZoomLink::State::Kind::connected; }

    static ZoomLinkInputs of(const ZoomLink& zoom);
};

// Calls `changed` on every published change of the connection, for as long as `receiver` lives.
void onZoomLinkChange(ZoomLink& zoom, QObject* receiver, const std::function<void()>& changed);

} // namespace larkspan
