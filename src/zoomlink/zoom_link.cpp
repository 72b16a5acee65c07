/*
 * Keeps the connection's published state and answers for it. The setters store a value and emit
 * its signal only on a real change, and signOut() runs through them to empty everything. Two
 * copies serve other threads: the snapshot under its lock for meetingIsLive(), and the atomic
 * actionState_ for the actions, which all end in notReady(). Both copies are brought up to date by
 * setState(), so a state must not be written past it.
 */
#include "zoomlink/zoom_link.h"

#include "engine/event_log.h"
#include "platform/user_defaults.h"

#include <memory>

// The identifier Zoom issues for the application; a packager passes the real one with
// -DLARKSPAN_ZOOM_CLIENT_ID=… and a user may override it in user defaults.
#ifndef LARKSPAN_ZOOM_CLIENT_ID
#define LARKSPAN_ZOOM_CLIENT_ID "LarkspanUnregistered00"
#endif

namespace larkspan {

namespace {

std::unique_ptr<ZoomLink>& sharedInstance()
{
    static std::unique_ptr<ZoomLink> instance;
    return instance;
}

// Used as the expiry when there is no token, so that it lies before the current time.
QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

// Stores before emitting, so a directly connected slot that calls the getter reads the new value.
// Such slots run inside the setter, between the steps of a longer change.
template <typename T, typename Signal> void assign(ZoomLink* link, T& field, const T& value, Signal changed)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(link->*changed)();
}

} // namespace

QString ZoomLink::builtInClientID()
{
    return QStringLiteral(LARKSPAN_ZOOM_CLIENT_ID);
}

QString ZoomLink::clientID(const UserDefaults& defaults)
{
    const QVariant stored = defaults.value(clientIDKey);
    // Only a non-empty string overrides: a stored number or an empty text falls back to the
    // built-in identifier.
    if (stored.typeId() == QMetaType::QString && !stored.toString().isEmpty())
        return stored.toString();
    return builtInClientID();
}

QString ZoomLink::clientID()
{
    return clientID(SettingsUserDefaults());
}

QString ZoomLink::summaryFor(const State& state, bool inMeeting, MeetingKind kind)
{
    switch (state.kind) {
    case State::Kind::problem:
        return state.problemText;
    case State::Kind::unavailable:
        return QStringLiteral("Not included in this build");
    case State::Kind::signedOut:
        return QStringLiteral("Not connected");
    case State::Kind::signingIn:
        return QStringLiteral("Finish signing in to Zoom in your browser…");
    case State::Kind::connecting:
        return QStringLiteral("Connecting to Zoom…");
    case State::Kind::connected:
        // The meeting kind counts only inside a meeting, and all kinds but webinar read as a
        // meeting.
        if (!inMeeting)
            return QStringLiteral("Connected — ready for your next meeting");
        return kind == MeetingKind::webinar ? QStringLiteral("Connected — in a webinar")
                                            : QStringLiteral("Connected — in a meeting");
    case State::Kind::waitingForZoom:
        return QStringLiteral("Signed in — waiting for the Zoom app to open");
    }
    return {};
}

// Sorts the states by what the user can do. With a connection under way or up, only the meeting is
// lacking, hence noMeeting; otherwise the connection itself is, hence notFound. "Admit" while
// signed out gives "Admit needs Larkspan connected to Zoom" and the way to the settings.
EngineResult ZoomLink::notReadyFailure(State::Kind state, const QString& label)
{
    switch (state) {
    case State::Kind::connecting:
    case State::Kind::connected:
    case State::Kind::waitingForZoom:
        return EngineResult::failure(
            ResultCode::noMeeting, label + QStringLiteral(" needs a live Zoom meeting — none detected"));
    case State::Kind::unavailable:
        return EngineResult::failure(ResultCode::notFound,
            label + QStringLiteral(" needs Larkspan's Zoom connection, which this build doesn't include"));
    case State::Kind::signedOut:
    case State::Kind::signingIn:
    case State::Kind::problem:
        break;
    }
    return EngineResult::failure(ResultCode::notFound,
        label + QStringLiteral(" needs Larkspan connected to Zoom — Settings → General → Connect Zoom"));
}

ZoomLink& ZoomLink::shared()
{
    auto& instance = sharedInstance();
    if (!instance)
        instance = std::make_unique<ZoomLink>();
    return *instance;
}

// Destroys the instance, so references taken from shared() before this must no longer be used.
void ZoomLink::resetForTests()
{
    sharedInstance().reset();
}

ZoomLink::ZoomLink(QObject* parent)
    : QObject(parent)
    , accessTokenExpiry_(distantPast())
{
}

ZoomLink::~ZoomLink() = default;

QString ZoomLink::summary() const
{
    return summaryFor(state_, inMeeting_, meetingKind_);
}

// Both flags are read under one lock, so they belong to the same refresh.
bool ZoomLink::meetingIsLive() const
{
    std::lock_guard lock(snapshotLock_);
    return snapshot_.usable && snapshot_.inMeeting;
}

void ZoomLink::start()
{
    setState(State::of(State::Kind::unavailable));
}

void ZoomLink::shutdown()
{
}

void ZoomLink::beginSignIn()
{
}

void ZoomLink::retry()
{
}

void ZoomLink::cancelSignIn()
{
    // A cancel that arrives after sign-in has ended must not overturn the state reached since.
    if (state_.kind != State::Kind::signingIn)
        return;
    setState(State::of(isLinked_ ? State::Kind::waitingForZoom : State::Kind::signedOut));
}

// Clears field by field with a signal for each change, so listeners see steps in between:
// isLinkedChanged comes while the old state is still set. The state itself moves last.
void ZoomLink::signOut()
{
    ++signOutCount_;
    // Calling an empty std::function would throw, hence this test and the one before
    // onMeetingChange.
    if (deleteSecret)
        deleteSecret(refreshTokenAccount);

    setIsLinked(false);
    accessToken_.clear();
    accessTokenExpiry_ = distantPast();

    setInMeeting(false);
    setMeetingKind(MeetingKind::none);
    setIAmHost(false);
    setPeople({});
    setWaiting({});
    setSpotlighted({});

    seenInMeeting_.clear();
    admissionsInFlight_.clear();

    // setInMeeting() leaves the snapshot alone. Refreshing it here means meetingIsLive() is
    // already false when onMeetingChange runs.
    refreshSnapshot();
    if (onMeetingChange)
        onMeetingChange();

    // Unavailable stays unavailable; signed out would make the settings section appear and offer a
    // sign-in.
    setState(State::of(
        state_.kind == State::Kind::unavailable ? State::Kind::unavailable : State::Kind::signedOut));
    eventLog::log(
        QStringLiteral("zoom-link"), QStringLiteral("OK"), 0, QStringLiteral("disconnected from Zoom"));
}

std::optional<EngineResult> ZoomLink::send(const QString&, bool) const
{
    return std::nullopt;
}

EngineResult ZoomLink::perform(HostAction action) const
{
    return notReady(hostAction::displayName(action));
}

EngineResult ZoomLink::admit(const ZoomPerson&) const
{
    return notReady(QStringLiteral("Admit"));
}

EngineResult ZoomLink::turnAway(const ZoomPerson&) const
{
    return notReady(QStringLiteral("Remove"));
}

EngineResult ZoomLink::spotlight(const ZoomPerson&) const
{
    return notReady(QStringLiteral("Spotlight"));
}

EngineResult ZoomLink::unspotlight(const ZoomPerson&) const
{
    return notReady(QStringLiteral("Remove spotlight"));
}

// Reads the atomic copy instead of state_, because actions may run off the main thread.
EngineResult ZoomLink::notReady(const QString& label) const
{
    return notReadyFailure(actionState_.load(), label);
}

void ZoomLink::setState(const State& state)
{
    // The problem text is compared too, so a new text under the same kind still notifies.
    if (!(state_ == state)) {
        state_ = state;
        // Stored before the signal, so an action started from a slot is refused for the new state.
        actionState_.store(state.kind);
        Q_EMIT stateChanged();
    }
    refreshSnapshot();
}

void ZoomLink::setInMeeting(bool value)
{
    assign(this, inMeeting_, value, &ZoomLink::inMeetingChanged);
}

void ZoomLink::setMeetingKind(MeetingKind value)
{
    assign(this, meetingKind_, value, &ZoomLink::meetingKindChanged);
}

void ZoomLink::setIAmHost(bool value)
{
    assign(this, iAmHost_, value, &ZoomLink::iAmHostChanged);
}

void ZoomLink::setPeople(const QList<ZoomPerson>& value)
{
    assign(this, people_, value, &ZoomLink::peopleChanged);
}

void ZoomLink::setWaiting(const QList<ZoomPerson>& value)
{
    assign(this, waiting_, value, &ZoomLink::waitingChanged);
}

void ZoomLink::setSpotlighted(const QList<ZoomPerson>& value)
{
    assign(this, spotlighted_, value, &ZoomLink::spotlightedChanged);
}

void ZoomLink::setIsLinked(bool value)
{
    assign(this, isLinked_, value, &ZoomLink::isLinkedChanged);
}

// Reads state_ and inMeeting_ directly, so it belongs on the thread that changes them; the lock
// covers only the snapshot.
void ZoomLink::refreshSnapshot()
{
    std::lock_guard lock(snapshotLock_);
    snapshot_.usable = state_.kind == State::Kind::connected;
    snapshot_.inMeeting = inMeeting_;
}

} // namespace larkspan
