#include "producer/staging_center.h"

#include "engine/event_log.h"
#include "platform/dispatch.h"
#include "platform/free_memory.h"
#include "platform/process_runner.h"
#include "platform/text.h"
#include "producer/agent_context.h"
#include "producer/producer_setup.h"
#include "producer/reply_text_rules.h"
#include "producer/secret_mask.h"
#include "producer/staging_logic.h"
#include "producer/token_store.h"

#include <QPointer>

namespace larkspan {

namespace {

QString firstOutputLine(const QString& out, const QString& err)
{
    const QStringList pieces = (out + u'\n' + err).split(u'\n', Qt::SkipEmptyParts);
    for (const auto& piece : pieces) {
        const QString line = text::trimSpacesTabs(piece);
        if (!line.isEmpty())
            return line;
    }
    return {};
}

// What a waiting reply holds in memory, near enough: its texts.
qint64 heldBytes(const StagedMessage& message)
{
    const qsizetype characters
        = message.text.size() + message.note.size() + message.instruction.value_or(QString()).size();
    return qint64(characters) * qint64(sizeof(QChar));
}

// How many of the oldest replies must go for the rest to hold no more than `cap`; the newest
// always stays, however large.
qsizetype oldestOverCap(const QList<StagedMessage>& staged, qint64 cap)
{
    qint64 held = 0;
    for (const StagedMessage& message : staged)
        held += heldBytes(message);
    qsizetype over = 0;
    while (held > cap && over < staged.size() - 1)
        held -= heldBytes(staged[over++]);
    return over;
}

// Replies worth handing their memory back for once they are gone.
constexpr qint64 largeRelease = 1024 * 1024;

} // namespace

StagingCenter& StagingCenter::shared()
{
    // The endpoint's queue may be the first to ask.
    return dispatch::mainThreadSingleton<StagingCenter>();
}

StagingCenter::StagingCenter()
    : StagingCenter(Options {})
{
}

StagingCenter::StagingCenter(Options options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
{
    if (!options_.runner)
        options_.runner = &platform::processRunner();
    if (options_.shell.isEmpty())
        options_.shell = platform::loginShellProgram();
}

QDateTime StagingCenter::now() const
{
    return options_.clock->wallNow();
}

void StagingCenter::setPanelShowsAll(bool showsAll)
{
    if (panelShowsAll_ == showsAll)
        return;
    panelShowsAll_ = showsAll;
    Q_EMIT panelShowsAllChanged();
}

void StagingCenter::setStaged(QList<StagedMessage> staged)
{
    staged_ = std::move(staged);
    Q_EMIT stagedChanged();
}

void StagingCenter::dropStaged(QList<StagedMessage> remaining)
{
    qint64 dropped = 0;
    for (const StagedMessage& message : staged_)
        dropped += heldBytes(message);
    for (const StagedMessage& message : remaining)
        dropped -= heldBytes(message);
    setStaged(std::move(remaining));
    // The allocator keeps large freed blocks for reuse; after a flood of big drafts that would
    // leave the application at its largest for good.
    if (dropped >= largeRelease)
        platform::returnFreeMemory();
}

void StagingCenter::setPending(QList<PendingInstruction> pending)
{
    pending_ = std::move(pending);
    Q_EMIT pendingChanged();
}

// ---- replies

void StagingCenter::stage(const QString& text, const QString& note, const QString& skill, StagedKind kind)
{
    StagedKind decidedKind = kind;
    QString decidedText = text;
    if (kind == StagedKind::draft) {
        if (blockerHeuristic::looksLikeBlocker(text))
            decidedKind = StagedKind::blocker;
        else
            decidedText = draftVoice::tidy(text);
    }
    if (decidedText != text)
        eventLog::log("stage", "INFO", 0, "trimmed an assistant opener");
    // Written before the list changes are queued, so the log never shows the reply later
    // than the panel does.
    eventLog::log("stage", "OK", 0,
        decidedKind == StagedKind::draft ? "message staged for approval"
                                         : "producer reported a blocker (not sendable)");

    QPointer<StagingCenter> self(this);
    dispatch::main().async([self, decidedText, note, skill, decidedKind] {
        if (self)
            self->appendStaged(decidedText, note, skill, decidedKind);
    });
}

void StagingCenter::appendStaged(
    const QString& text, const QString& note, const QString& skill, StagedKind kind)
{
    auto [remaining, resolved] = stagingLogic::resolveOldestWorking(pending_);
    if (resolved)
        setPending(std::move(remaining));

    StagedMessage message;
    message.id = text::newUuid();
    message.text = text;
    message.note = note;
    message.at = now();
    message.skill = skill;
    message.kind = kind;
    if (resolved) {
        message.instruction = resolved->text;
        message.took = stagingLogic::secondsBetween(resolved->at, message.at);
        message.practice = resolved->practice;
    }
    // Replies past their age leave here too, not only when the panel shows: without a panel
    // they would otherwise stay for good.
    QList<StagedMessage> staged = stagingLogic::fresh(staged_, message.at, options_.replyMaxAge);
    staged.append(message);
    if (const qsizetype over = oldestOverCap(staged, options_.maxStagedBytes); over > 0) {
        staged.remove(0, over);
        const QString which = over == 1 ? QStringLiteral("the oldest waiting reply")
                                        : QStringLiteral("the %1 oldest waiting replies").arg(over);
        eventLog::log("stage", "INFO", 0,
            which
                + QStringLiteral(" left early: waiting replies may hold at most %1 MB")
                      .arg(QString::number(double(options_.maxStagedBytes) / (1024 * 1024), 'g', 3)));
    }
    if (staged.size() < staged_.size() + 1)
        dropStaged(std::move(staged));
    else
        setStaged(std::move(staged));
    onArrival(message);
    onNeedsAttention(message.practice);
}

// ---- asks

void StagingCenter::failInstruction(const QString& text, const QString& reason, bool practice)
{
    const PendingInstruction ask { text::newUuid(), text, now(), reason, practice };
    QPointer<StagingCenter> self(this);
    dispatch::main().async([self, ask] {
        if (!self)
            return;
        QList<PendingInstruction> pending = self->pending_;
        pending.append(ask);
        self->setPending(std::move(pending));
        self->onNeedsAttention(ask.practice);
    });
}

void StagingCenter::dispatch(
    const QString& instruction, const QString& command, const QVariantMap& context, bool practice)
{
    const PendingInstruction ask { text::newUuid(), instruction, now(), std::nullopt, practice };
    QPointer<StagingCenter> self(this);
    dispatch::main().async([self, ask] {
        if (!self)
            return;
        QList<PendingInstruction> pending = self->pending_;
        pending.append(ask);
        self->setPending(std::move(pending));
    });
    eventLog::log("dispatch", "INFO", 0, "instruction sent to agent");

    QList<QPair<QString, QString>> variables { { "LARKSPAN_INSTRUCTION", instruction } };
    const auto key = tokenStore::loadIfStored(tokenStore::kimiAccount);
    if (key)
        variables.append({ "LARKSPAN_PROVIDER_KEY", *key });
    const auto fitted = agentContext::fitForEnvironment(context);
    if (fitted.questionsLeftOut > 0) {
        eventLog::log("dispatch", "INFO", 0,
            fitted.json
                ? QString("left out the %1 oldest audience questions to fit the agent's context")
                      .arg(fitted.questionsLeftOut)
                : QString("left out the agent's context: too long even without its %1 audience questions")
                      .arg(fitted.questionsLeftOut));
    }
    if (fitted.json)
        variables.append({ agentContext::variableName, *fitted.json });

    const QString askId = ask.id;
    producerSetup::ensureFolder();
    const auto spec = platform::loginShellSpec(command, variables, options_.shell);
    const auto launch = options_.runner->start(spec, [self, askId, key](const platform::ProcessExit& exit) {
        if (!self)
            return;
        // The key the agent was given never reaches the row or the log.
        const QString out = secretMask::hide(text::decodeUtf8(exit.standardOutput).value_or(QString()), key);
        const QString err = secretMask::hide(text::decodeUtf8(exit.standardError).value_or(QString()), key);
        dispatch::main().async([self, askId, status = exit.status, out, err] {
            if (self)
                self->handleExit(askId, status, out, err);
        });
    });
    if (!launch.process) {
        const QString reason = "Couldn't run your agent command: " + launch.error;
        dispatch::main().async([self, askId, reason] {
            if (self)
                self->markLaunchFailed(askId, reason);
        });
    }

    auto process = launch.process;
    const double askTimeout = options_.askTimeout;
    dispatch::main().after(options_.watchdogDelay, [self, process, askTimeout] {
        if (!self)
            return;
        auto timedOut = stagingLogic::timedOut(self->pending_, self->now(), askTimeout);
        if (timedOut != self->pending_)
            self->setPending(std::move(timedOut));
        // Even when a reply came in time: an agent still running now is stuck.
        if (process && process->isRunning())
            process->terminate();
    });
}

void StagingCenter::markLaunchFailed(const QString& askId, const QString& reason)
{
    QList<PendingInstruction> pending = pending_;
    for (auto& ask : pending) {
        if (ask.id == askId) {
            ask.failed = reason;
            setPending(std::move(pending));
            return;
        }
    }
}

void StagingCenter::handleExit(const QString& askId, int status, const QString& out, const QString& err)
{
    if (status == 0)
        return; // the reply comes through the staging call, or the watchdog ends the wait
    QList<PendingInstruction> pending = pending_;
    const auto it = std::find_if(pending.begin(), pending.end(),
        [&](const PendingInstruction& p) { return p.id == askId && p.isWorking(); });
    if (it == pending.end())
        return;
    const QString firstLine = firstOutputLine(out, err);
    QString reason = "Your agent exited with code " + QString::number(status);
    if (!firstLine.isEmpty())
        reason += " — " + text::graphemePrefix(firstLine, 160);
    it->failed = reason;
    const bool practice = it->practice;
    setPending(std::move(pending));
    eventLog::log("dispatch", "FAIL", status, text::graphemePrefix(firstLine, 300));
    onNeedsAttention(practice);
}

// ---- the host's taps

void StagingCenter::approve(const QString& id, const std::optional<QString>& editedText)
{
    const auto it
        = std::find_if(staged_.cbegin(), staged_.cend(), [&](const StagedMessage& m) { return m.id == id; });
    if (it == staged_.cend())
        return;
    StagedMessage message = *it;
    QList<StagedMessage> staged = staged_;
    staged.removeAt(it - staged_.cbegin());
    setStaged(std::move(staged));
    if (message.kind == StagedKind::blocker)
        return;
    if (editedText) {
        const QString edited = text::trimWhitespace(*editedText);
        if (!edited.isEmpty() && edited != message.text) {
            message.text = edited;
            message.kind = StagedKind::draft;
            message.practice = false;
        }
    }
    onApprove(message);
}

void StagingCenter::approvePractice(const QString& id)
{
    const auto it
        = std::find_if(staged_.cbegin(), staged_.cend(), [&](const StagedMessage& m) { return m.id == id; });
    if (it == staged_.cend())
        return;
    QList<StagedMessage> staged = staged_;
    staged.removeAt(it - staged_.cbegin());
    setStaged(std::move(staged));
    eventLog::log("rehearse", "OK", 0, "draft approved in practice — nothing sent");
}

void StagingCenter::dismiss(const QString& id)
{
    QList<StagedMessage> staged = staged_;
    if (staged.removeIf([&](const StagedMessage& m) { return m.id == id; }) > 0)
        setStaged(std::move(staged));
}

void StagingCenter::dismissFailed(const QString& id)
{
    QList<PendingInstruction> pending = pending_;
    if (pending.removeIf([&](const PendingInstruction& p) { return p.id == id; }) > 0)
        setPending(std::move(pending));
}

void StagingCenter::pruneNow()
{
    const QDateTime at = now();
    auto fresh = stagingLogic::fresh(staged_, at, options_.replyMaxAge);
    if (fresh.size() != staged_.size())
        dropStaged(std::move(fresh));
    auto timedOut = stagingLogic::timedOut(pending_, at, options_.askTimeout);
    if (timedOut != pending_)
        setPending(std::move(timedOut));
}

} // namespace larkspan
