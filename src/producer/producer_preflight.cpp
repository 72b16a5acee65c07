/*
 * Tries the agent command when a meeting starts, to learn before the first ask whether it answers.
 * meetingStarted decides whether a run is due and marks it as running; run then starts the command
 * from background work and handles its exit in a callback. Success leaves only a log line, while a
 * non-zero exit is also staged as a blocker. Both outcomes, and a failed start, end in `finished`,
 * which clears the mark.
 */
#include "producer/producer_preflight.h"

#include "engine/event_log.h"
#include "platform/process_runner.h"
#include "platform/text.h"
#include "producer/secret_mask.h"
#include "producer/staging_center.h"
#include "producer/token_store.h"

namespace larkspan {

namespace {

const QString logId = QStringLiteral("preflight");

// The first line with something on it besides spaces and tabs, trimmed; standard output first.
QString reasonLine(const QString& out, const QString& err)
{
    // The added line break keeps the last output line and the first error line apart. Output of
    // two spaces and an error text "\tno key\nusage" give "no key".
    for (const QString& piece : (out + u'\n' + err).split(u'\n', Qt::SkipEmptyParts)) {
        const QString line = text::trimSpacesTabs(piece);
        if (!line.isEmpty())
            return line;
    }
    return {};
}

} // namespace

ProducerPreflight& ProducerPreflight::shared()
{
    static ProducerPreflight preflight;
    return preflight;
}

ProducerPreflight::ProducerPreflight()
    : ProducerPreflight(Options {})
{
}

ProducerPreflight::ProducerPreflight(Options options)
    : options_(std::move(options))
{
    if (!options_.runner)
        options_.runner = &platform::processRunner();
    if (options_.shell.isEmpty())
        options_.shell = platform::loginShellProgram();
    if (!options_.background)
        options_.background = [](dispatch::Work work) { dispatch::global(std::move(work)); };
}

void ProducerPreflight::meetingStarted(bool ready, const QString& agentCommand)
{
    if (!ready || *running_)
        return;
    const double now = options_.clock->now();
    // With a spacing of 600 and a last run at 1000, a meeting at 1600 is still skipped and one at
    // 1601 is tried.
    if (lastRun_ && now - *lastRun_ <= options_.spacing)
        return;
    // The spacing counts from the start of an attempt, whatever its outcome.
    *running_ = true;
    lastRun_ = now;
    run(agentCommand);
}

void ProducerPreflight::run(const QString& command)
{
    auto* runner = options_.runner;
    auto* staging = options_.staging ? options_.staging : &StagingCenter::shared();
    const QString shell = options_.shell;
    auto running = running_;
    // The mark is cleared on the main queue, so meetingStarted, which reads it without a lock,
    // belongs on that thread. Capturing the pointer instead of `this` keeps the callback
    // independent of this object.
    const auto finished = [running] { dispatch::main().async([running] { *running = false; }); };

    options_.background([runner, staging, shell, command, finished] {
        QList<QPair<QString, QString>> variables { { "LARKSPAN_INSTRUCTION", instruction } };
        const auto key = tokenStore::loadIfStored(tokenStore::kimiAccount);
        if (key)
            variables.append({ "LARKSPAN_PROVIDER_KEY", *key });
        const auto launch = runner->start(platform::loginShellSpec(command, variables, shell),
            [staging, finished, key](const platform::ProcessExit& exit) {
                if (exit.status == 0) {
                    eventLog::log(logId, "OK", 0, "producer answered before the first ask");
                } else {
                    // The key is hidden before the reason is cut to length, since a cut through
                    // the key would leave a piece that no longer matches it. Each stream is
                    // decoded on its own, so one that is not UTF-8 does not lose the other.
                    const QString reason = secretMask::hide(
                        reasonLine(text::decodeUtf8(exit.standardOutput).value_or(QString()),
                            text::decodeUtf8(exit.standardError).value_or(QString())),
                        key);
                    // A command that printed nothing still says what happened.
                    eventLog::log(logId, "FAIL", exit.status,
                        reason.isEmpty()
                            ? QStringLiteral("agent command exited with code %1 and printed no readable line")
                                  .arg(exit.status)
                            : text::graphemePrefix(reason, 300));
                    staging->stage("Your producer isn't answering, and the meeting just started.",
                        reason.isEmpty() ? QStringLiteral("Settings → AI Producer → Test connection")
                                         : text::graphemePrefix(reason, 160),
                        QString(), StagedKind::blocker);
                }
                finished();
            });
        // With no process there is no exit to wait for, so the mark is cleared here; left set, it
        // would block every later attempt.
        if (!launch.process) {
            eventLog::log(logId, "FAIL", 1, launch.error);
            finished();
        }
    });
}

} // namespace larkspan
