/*
 * Turns a snapshot of the meeting and the field's text into the plain values the finder draws,
 * keeping nothing between calls. The result is filled in stages with early returns, so a hidden or
 * closed finder leaves the later fields at their defaults. The listed hits and Return's target
 * both come from one search over everyone but the local user, with the same limit.
 */
#include "zoomlink/views/people_finder_state.h"

#include "runner/action_runner.h"
#include "zoomlink/person_match.h"

namespace larkspan::peopleFinder {

QList<ZoomPerson> others(const QList<ZoomPerson>& people)
{
    QList<ZoomPerson> list;
    for (const ZoomPerson& p : people) {
        if (!p.isMe)
            list << p;
    }
    return list;
}

QList<ZoomPerson> hits(const QString& query, const QList<ZoomPerson>& people)
{
    if (query.trimmed().isEmpty())
        return {};
    return personMatch::search(query, others(people), hitLimit);
}

std::optional<ZoomPerson> returnTarget(const QString& query, const QList<ZoomPerson>& people)
{
    const QList<ZoomPerson> found = personMatch::search(query, others(people), hitLimit);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

} // namespace larkspan::peopleFinder

namespace larkspan {

PeopleFinderState peopleFinderState(const PeopleFinderInputs& in)
{
    PeopleFinderState m;
    // Someone alone in the meeting gets no finder at all, not even the spotlight rows, because
    // others() is then empty.
    m.visible = in.zoom.connected() && in.zoom.inMeeting && !peopleFinder::others(in.zoom.people).isEmpty();
    if (!m.visible)
        return m;

    // Filled before the open check, so these rows show whether or not the field is open.
    for (const ZoomPerson& p : in.zoom.spotlighted) {
        m.spotlighted << SpotlightRowState { p, p.name, in.inFlight.contains(ActionRunner::personKey(p)),
            QStringLiteral("Remove ") + p.name + QStringLiteral("'s spotlight") };
    }

    m.open = in.open;
    if (!m.open)
        return m;
    const QString trimmed = in.query.trimmed();
    if (trimmed.isEmpty())
        return m;
    const QList<ZoomPerson> found = peopleFinder::hits(in.query, in.zoom.people);
    if (found.isEmpty())
        m.noMatch = QStringLiteral("No one in the meeting matches “") + trimmed + QStringLiteral("”");
    for (qsizetype i = 0; i < found.size(); ++i) {
        const ZoomPerson& p = found[i];
        FinderHitState hit;
        hit.person = p;
        hit.name = p.name;
        hit.help = QStringLiteral("Spotlight ") + p.name + QStringLiteral(" for everyone");
        hit.handRaised = p.handRaised;
        hit.cameraOff = !p.videoOn;
        hit.busy = in.inFlight.contains(ActionRunner::personKey(p));
        // The hint never moves down: while the first hit is busy, no row carries it.
        hit.returnHint = i == 0 && !hit.busy;
        m.hits << hit;
    }
    return m;
}

} // namespace larkspan
