#pragma once

// Watches the open meeting chat while the host presents: every 3 s, while the setting is on, it
// reads the chat's texts, keeps each message body with a question mark as an audience question
// and publishes the list. Each (sender, body) is taken in once. Nothing is written to disk.
//
// The radar knows nothing of the meeting application, the compatibility data or the settings:
// start-up hands it where the texts come from, the chat box depth, the header markers, and the
// setting itself (as a copy, since polls run on the radar's own queue).

#include "meeting/chat_question.h"
#include "platform/clock.h"
#include "platform/dispatch.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

namespace larkspan {

class QuestionRadar : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<larkspan::ChatQuestion> questions READ questions NOTIFY questionsChanged)

public:
    // Made on first use, on the main thread; lives as long as the application.
    static QuestionRadar& shared();

    // Polls tell time by `clock` (tests give a ManualClock).
    explicit QuestionRadar(Clock& clock = steadyClock(), QObject* parent = nullptr);
    ~QuestionRadar() override;

    // --- main thread
    // Oldest first, at most 200.
    QList<ChatQuestion> questions() const { return questions_; }
    QList<ChatQuestion> unanswered() const;
    void markAnswered(const QUuid& id);
    void clearAll();
    // Starts the radar when it is allowed (once: a running radar stays as it is), else stops it.
    void sync();
    bool isRunning() const { return timer_.isRunning(); }

    // The questionRadar setting. The application calls this on the main thread at start-up and
    // on every settings change, before sync(); polls read the copy, never the settings object.
    void setAllowed(bool allowed) { allowed_.store(allowed); }
    bool isAllowed() const { return allowed_.load(); }

    // Where the texts come from and how they are told apart; read afresh on every poll.
    void setHarvest(std::function<QList<RadarText>()> harvest);
    void setComposerMaxDepth(std::function<qint64()> composerMaxDepth);
    void setHeaderContains(std::function<QStringList()> headerContains);

    // One poll, run on the radar's queue; returns once it is done. The timer runs the same.
    void pollNow();

Q_SIGNALS:
    void questionsChanged();

private:
    struct Sources {
        std::function<QList<RadarText>()> harvest;
        std::function<qint64()> composerMaxDepth;
        std::function<QStringList()> headerContains;
    };
    Sources sources() const;
    void start();
    void stop();
    void tick(); // on queue_
    void append(const QList<ChatQuestion>& found); // on the main thread

    Clock& clock_;
    QList<ChatQuestion> questions_;
    std::atomic<bool> allowed_ { false };
    mutable std::mutex sourcesMutex_;
    Sources sources_;
    // Only the radar's queue touches these.
    QSet<QString> seen_;
    std::optional<QDateTime> lastSawChat_;
    dispatch::SerialQueue queue_ { QStringLiteral("larkspan.radar") };
    dispatch::RepeatingTimer timer_;
};

} // namespace larkspan
