#pragma once

#include "engine/engine_result.h"
#include "engine/host_action.h"
#include "zoomlink/zoom_person.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace larkspan {

class UserDefaults;

// The signed-in connection to the Zoom desktop application. This build does not include the
// connection itself: start() declares it unavailable, and from then on it reports no meeting,
// no people and no link, sends nothing and refuses every action with a sentence saying so.
// Its whole interface stays, because the engine, the endpoint, the panels and the settings
// consult it.
//
// Published state changes only on the main thread. meetingIsLive() and the actions may be
// called from any thread.
class ZoomLink : public QObject {
    Q_OBJECT

public:
    struct State {
        enum class Kind { problem, unavailable, signedOut, signingIn, connecting, connected, waitingForZoom };
        Kind kind = Kind::signedOut;
        QString problemText; // only for problem

        static State problem(const QString& text) { return { Kind::problem, text }; }
        static State of(Kind kind) { return { kind, {} }; }

        friend bool operator==(const State&, const State&) = default;
    };

    enum class MeetingKind { none, meeting, webinar, other };
    Q_ENUM(MeetingKind)

    // What readers on other threads see, copied under the snapshot lock.
    struct Snapshot {
        bool usable = false; // the state is connected
        bool inMeeting = false;
    };

private:
    Q_PROPERTY(larkspan::ZoomLink::State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool inMeeting READ inMeeting NOTIFY inMeetingChanged)
    Q_PROPERTY(larkspan::ZoomLink::MeetingKind meetingKind READ meetingKind NOTIFY meetingKindChanged)
    Q_PROPERTY(bool iAmHost READ iAmHost NOTIFY iAmHostChanged)
    Q_PROPERTY(QList<larkspan::ZoomPerson> people READ people NOTIFY peopleChanged)
    Q_PROPERTY(QList<larkspan::ZoomPerson> waiting READ waiting NOTIFY waitingChanged)
    Q_PROPERTY(QList<larkspan::ZoomPerson> spotlighted READ spotlighted NOTIFY spotlightedChanged)
    Q_PROPERTY(bool isLinked READ isLinked NOTIFY isLinkedChanged)

public:
    // The keychain account of the stored refresh token, deleted on sign-out.
    static inline const QString refreshTokenAccount = QStringLiteral("zoom-refresh-token");
    // The user-defaults key that overrides the built-in sign-in client identifier.
    static inline const QString clientIDKey = QStringLiteral("larkspan.zoomClientID");
    static inline const QString zoomBundleID = QStringLiteral("us.zoom.xos");

    // The sign-in client identifier: the one stored under clientIDKey when there is one, else
    // the one built in.
    static QString clientID(const UserDefaults& defaults);
    static QString clientID();
    static QString builtInClientID();

    // The summary line of a state, as the settings section shows it.
    static QString summaryFor(const State& state, bool inMeeting, MeetingKind kind);
    // The refusal of an action (labelled by its name) while the connection is not ready.
    static EngineResult notReadyFailure(State::Kind state, const QString& label);

    // The one instance, created on first use on the main thread.
    static ZoomLink& shared();
    // Drops the shared instance so the next shared() starts afresh.
    static void resetForTests();

    explicit ZoomLink(QObject* parent = nullptr);
    ~ZoomLink() override;

    // Set at launch. Called when the meeting state changes.
    std::function<void()> onMeetingChange = [] {};
    // Set at launch to the secret store's delete. Called with refreshTokenAccount on sign-out;
    // a failure to delete is the store's own business and does not stop the sign-out.
    std::function<void(const QString& account)> deleteSecret = [](const QString&) {};

    State state() const { return state_; }
    bool inMeeting() const { return inMeeting_; }
    MeetingKind meetingKind() const { return meetingKind_; }
    bool iAmHost() const { return iAmHost_; }
    QList<ZoomPerson> people() const { return people_; }
    QList<ZoomPerson> waiting() const { return waiting_; }
    QList<ZoomPerson> spotlighted() const { return spotlighted_; }
    bool isLinked() const { return isLinked_; }
    QString summary() const;

    // Connected and in a meeting, as last published. Any thread; never waits on the main thread.
    bool meetingIsLive() const;

    void start();
    void shutdown();
    void beginSignIn();
    void retry();
    // Only while signing in: back to waiting for Zoom when an account is linked, else signed out.
    void cancelSignIn();
    void signOut();

    // Chat through the connection. No value means not handled: the meeting engines send instead.
    std::optional<EngineResult> send(const QString& text, bool dryRun) const;
    EngineResult perform(HostAction action) const;
    EngineResult admit(const ZoomPerson& person) const;
    EngineResult turnAway(const ZoomPerson& person) const;
    EngineResult spotlight(const ZoomPerson& person) const;
    EngineResult unspotlight(const ZoomPerson& person) const;

Q_SIGNALS:
    void stateChanged();
    void inMeetingChanged();
    void meetingKindChanged();
    void iAmHostChanged();
    void peopleChanged();
    void waitingChanged();
    void spotlightedChanged();
    void isLinkedChanged();

protected:
    // For the connection itself. Each leaves an equal value untouched (no notification).
    void setState(const State& state);
    void setInMeeting(bool value);
    void setMeetingKind(MeetingKind value);
    void setIAmHost(bool value);
    void setPeople(const QList<ZoomPerson>& value);
    void setWaiting(const QList<ZoomPerson>& value);
    void setSpotlighted(const QList<ZoomPerson>& value);
    void setIsLinked(bool value);

private:
    void refreshSnapshot();
    EngineResult notReady(const QString& label) const;

    State state_;
    bool inMeeting_ = false;
    MeetingKind meetingKind_ = MeetingKind::none;
    bool iAmHost_ = false;
    QList<ZoomPerson> people_;
    QList<ZoomPerson> waiting_;
    QList<ZoomPerson> spotlighted_;
    bool isLinked_ = false;

    mutable std::mutex snapshotLock_;
    Snapshot snapshot_;
    // The state's case for the actions, which run on the engine queue while the main thread
    // may still be moving the state at launch.
    std::atomic<State::Kind> actionState_ { State::Kind::signedOut };

    // Bookkeeping of a live connection; this build only empties it.
    QString accessToken_;
    QDateTime accessTokenExpiry_;
    int signOutCount_ = 0;
    QSet<std::uint64_t> seenInMeeting_;
    QSet<std::uint64_t> admissionsInFlight_;
};

} // namespace larkspan

Q_DECLARE_METATYPE(larkspan::ZoomLink::State)
