// Person actions and spotlight by name: only the direct Zoom connection can act on one
// participant, so no platform is resolved and no duplicate guard applies.

#include "runner/action_runner.h"

#include "zoomlink/zoom_link.h"

namespace larkspan {

// Keys the in-flight mark by participant id rather than by name, so two people who share a display
// name are tracked apart: id 42 gives "person:42".
QString ActionRunner::personKey(const ZoomPerson& person)
{
    return QStringLiteral("person:") + QString::number(person.id);
}

// The shared path of the four person actions, which differ only in the verb, the label and the
// ZoomLink member passed as call. The key is marked in flight before the job is queued, so the
// mark is in place before finish can run. The job copies its arguments because it can outlive the
// caller's references.
void ActionRunner::act(const ZoomPerson& person, const QString& verb, const QString& label,
    EngineResult (ZoomLink::*call)(const ZoomPerson&) const)
{
    const QString plain = personKey(person);
    markInFlight(plain);
    queue_->async([this, person, verb, label, call, plain] {
        const EngineResult result = (zoomLink_->*call)(person);
        // The log id names the action and its route, as in "do:admit@zoom-link", while the key
        // handed over is the one marked above, so both steps speak of the same person.
        finish(QStringLiteral("do:") + verb + QStringLiteral("@zoom-link"), plain, result,
            FinishOptions::labelled(label));
    });
}

void ActionRunner::admit(const ZoomPerson& person)
{
    act(person, QStringLiteral("admit"), QStringLiteral("Admit"), &ZoomLink::admit);
}

void ActionRunner::turnAway(const ZoomPerson& person)
{
    act(person, QStringLiteral("turn-away"), QStringLiteral("Remove"), &ZoomLink::turnAway);
}

void ActionRunner::spotlight(const ZoomPerson& person)
{
    act(person, QStringLiteral("spotlight"), QStringLiteral("Spotlight"), &ZoomLink::spotlight);
}

void ActionRunner::unspotlight(const ZoomPerson& person)
{
    act(person, QStringLiteral("unspotlight"), QStringLiteral("Remove spotlight"), &ZoomLink::unspotlight);
}

// Only an unambiguous match is acted on. The resolution is returned in every case, so the caller
// can tell a match from a question or a miss.
personMatch::Resolution ActionRunner::spotlight(const QString& named)
{
    QList<ZoomPerson> candidates;
    for (const ZoomPerson& person : zoomLink_->people()) {
        // The host's own entry is left out, so a name can't resolve to the host.
        if (!person.isMe)
            candidates << person;
    }
    const personMatch::Resolution resolution = personMatch::resolve(named, candidates);

    QString message;
    switch (resolution.kind) {
    case personMatch::Resolution::Kind::one:
        // This overload only queues the call: the returned resolution says who was matched, not
        // that Zoom accepted the spotlight.
        spotlight(resolution.people.first());
        return resolution;
    case personMatch::Resolution::Kind::several:
        // A guess is never spotlighted without the host: the panel's people finder asks.
        interface_->openPeopleFinder(personMatch::withoutTrailingTags(named));
        interface_->surfaceQuickPanel(*this);
        // Even one candidate can land here when the match is inexact, so one asks for confirmation
        // and three read "3 people could match that name".
        message = resolution.people.size() == 1
            ? QStringLiteral("No exact match for that name — confirm the person in the panel")
            : QString::number(resolution.people.size())
                + QStringLiteral(" people could match that name — pick one in the panel");
        break;
    case personMatch::Resolution::Kind::none:
        message = zoomLink_->meetingIsLive()
            ? QStringLiteral("Couldn't find that person in the meeting")
            : QStringLiteral("Spotlight needs Larkspan connected to Zoom and a live meeting");
        break;
    }
    // Reached for several and none alike. No person was chosen and nothing was marked in flight,
    // so the failure is filed under the plain key "spotlight".
    finish(QStringLiteral("do:spotlight@zoom-link"), QStringLiteral("spotlight"),
        EngineResult::failure(ResultCode::notFound, message),
        FinishOptions::labelled(QStringLiteral("Spotlight")));
    return resolution;
}

} // namespace larkspan
