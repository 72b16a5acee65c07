#pragma once

#include "platform/clock.h"
#include "producer/staged_message.h"

#include <functional>
#include <optional>
#include <QList>
#include <QObject>
#include <QVariantMap>

namespace larkspan::platform {
class ProcessRunner;
}

namespace larkspan {

// The producer's one staging area: it runs the host's agent command once per ask, keeps the
// asks (`pending`) and the replies waiting for the host (`staged`), pairs every reply with the
// oldest working ask, and turns approve and dismiss taps into list changes. Both lists live in
// memory only and change on the main thread only.
class StagingCenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<larkspan::StagedMessage> staged READ staged NOTIFY stagedChanged)
    Q_PROPERTY(QList<larkspan::PendingInstruction> pending READ pending NOTIFY pendingChanged)
    Q_PROPERTY(bool panelShowsAll READ panelShowsAll WRITE setPanelShowsAll NOTIFY panelShowsAllChanged)

public:
    struct Options {
        Clock* clock = &steadyClock(); // its wallNow() stamps asks and replies
        platform::ProcessRunner* runner = nullptr; // null: the system's
        QString shell; // empty: the login shell
        double watchdogDelay = 185; // seconds from a dispatch to its watchdog
        double askTimeout = 180; // an ask working longer than this has failed
        double replyMaxAge = 600; // pruneNow and every new reply drop replies this old
        // What the waiting replies may hold in memory at once; past it the oldest leave as if
        // aged out. A flood of large drafts would otherwise hold hundreds of megabytes for
        // the ten minutes of their age.
        qint64 maxStagedBytes = 32 * 1024 * 1024;
    };

    static StagingCenter& shared();

    StagingCenter();
    explicit StagingCenter(Options options, QObject* parent = nullptr);

    const QList<StagedMessage>& staged() const { return staged_; }
    const QList<PendingInstruction>& pending() const { return pending_; }
    bool panelShowsAll() const { return panelShowsAll_; }
    void setPanelShowsAll(bool showsAll);

    // Set once at start-up; all three run on the main thread.
    std::function<void(const StagedMessage&)> onApprove = [](const StagedMessage&) {};
    std::function<void(const StagedMessage&)> onArrival = [](const StagedMessage&) {};
    std::function<void(bool practice)> onNeedsAttention = [](bool) {};
    // True while the practice room is on screen (main thread only).
    bool rehearsalConsoleVisible = false;

    // Any thread; returns at once. The lists change later on the main queue.
    void stage(const QString& text, const QString& note, const QString& skill, StagedKind kind);
    void failInstruction(const QString& text, const QString& reason, bool practice);
    // A background thread: reads the provider key and starts the agent there.
    void dispatch(
        const QString& instruction, const QString& command, const QVariantMap& context, bool practice);

    // Main thread.
    void approve(const QString& id, const std::optional<QString>& editedText = std::nullopt);
    void approvePractice(const QString& id);
    void dismiss(const QString& id);
    void dismissFailed(const QString& id);
    void pruneNow();

Q_SIGNALS:
    void stagedChanged();
    void pendingChanged();
    void panelShowsAllChanged();

private:
    void setStaged(QList<StagedMessage> staged);
    // setStaged() for a list that lost replies: what they held goes back to the system.
    void dropStaged(QList<StagedMessage> remaining);
    void setPending(QList<PendingInstruction> pending);
    void appendStaged(const QString& text, const QString& note, const QString& skill, StagedKind kind);
    void handleExit(const QString& askId, int status, const QString& out, const QString& err);
    void markLaunchFailed(const QString& askId, const QString& reason);
    QDateTime now() const;

    Options options_;
    QList<StagedMessage> staged_;
    QList<PendingInstruction> pending_;
    bool panelShowsAll_ = false;
};

} // namespace larkspan
