/*
 * Runs one connection test at a time and turns its outcome into state, detail and a saved
 * connection result. run() clears the last outcome and reads the provider key, launch() starts the
 * agent and arms the time-out, and then a reply, a non-zero exit or the time-out settles the test.
 * Work from other threads is posted to the main queue before it touches the members, so they need
 * no lock. Each test has a number, which the exit and time-out steps compare with the current one
 * to drop late callbacks.
 */
#include "producer/producer_test_run.h"

#include "platform/dispatch.h"
#include "platform/process_runner.h"
#include "platform/text.h"
#include "producer/producer_setup.h"
#include "producer/secret_mask.h"
#include "producer/token_store.h"

#include <QPointer>

namespace larkspan {

namespace {

const QString testing = QStringLiteral("testing");

} // namespace

QString ProducerTestRun::instruction()
{
    return QStringLiteral("This is a Larkspan connection test. Do exactly two things, nothing else.\n"
                          "1. Use WebFetch to fetch ")
        + examplePage
        + QStringLiteral(" and notice whether it worked.\n"
                         "2. Call stage_message once with note \"connection-test\" and text \"web:ok\" if "
                         "step 1 succeeded, or \"web:blocked\" if it was refused or failed.\n"
                         "Do not report the blocker any other way; the test needs that exact text.");
}

ProducerTestRun& ProducerTestRun::shared()
{
    // The endpoint's queue may be the first to ask.
    return dispatch::mainThreadSingleton<ProducerTestRun>();
}

ProducerTestRun::ProducerTestRun()
    : ProducerTestRun(Options {})
{
}

ProducerTestRun::ProducerTestRun(Options options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
{
    // The defaults are filled in once here, so the other methods use the options without checking
    // them for null or empty.
    if (!options_.runner)
        options_.runner = &platform::processRunner();
    if (options_.shell.isEmpty())
        options_.shell = platform::loginShellProgram();
    if (!options_.after)
        options_.after = [](double seconds, std::function<void()> work) {
            dispatch::main().after(seconds, std::move(work));
        };
    if (!options_.readKey)
        options_.readKey = [](std::function<void(std::optional<QString>)> done) {
            // The key is read off the main thread and handed back on it, because the callback goes
            // on to launch() and the members.
            dispatch::global([done = std::move(done)] {
                const auto key = tokenStore::loadIfStored(tokenStore::kimiAccount);
                dispatch::main().async([done, key] { done(key); });
            });
        };
}

void ProducerTestRun::setState(const QString& state)
{
    state_ = state;
    Q_EMIT changed();
}

void ProducerTestRun::setDetail(const QString& detail)
{
    detail_ = detail;
    Q_EMIT changed();
}

void ProducerTestRun::run(const QString& command)
{
    // Settled before a new test number is taken, so nothing is launched and saveConnection is not
    // called.
    if (text::trimSpacesTabs(command).isEmpty()) {
        state_ = QStringLiteral("failed");
        detail_ = QStringLiteral("No command set");
        Q_EMIT changed();
        return;
    }
    state_ = testing;
    detail_.clear();
    stderrLog_.clear();
    webResearchOK_.reset();
    needsLogin_ = false;
    Q_EMIT changed();

    // Taking a new number disowns the previous test: its exit and time-out still arrive but no
    // longer match. Dropping its process handle does not call terminate() on it.
    const quint64 test = ++currentTest_;
    testProc_.reset();
    QPointer<ProducerTestRun> self(this);
    options_.readKey([self, test, command](const std::optional<QString>& key) {
        // A newer test may have started while the key was read. A reply that came meanwhile
        // does not stop this one's agent, as it would not once started.
        if (self && test == self->currentTest_)
            self->launch(test, command, key);
    });
}

void ProducerTestRun::launch(quint64 test, const QString& command, const std::optional<QString>& key)
{
    // The instruction and the key travel as environment variables, so neither has to be quoted
    // into the host's command.
    QList<QPair<QString, QString>> variables { { "LARKSPAN_INSTRUCTION", instruction() } };
    if (key)
        variables.append({ "LARKSPAN_PROVIDER_KEY", *key });
    // The agent command starts by entering this folder, so it must exist before the child starts.
    producerSetup::ensureFolder();
    QPointer<ProducerTestRun> self(this);
    const auto started = options_.runner->start(platform::loginShellSpec(command, variables, options_.shell),
        [self, test, key](const platform::ProcessExit& exit) {
            // The key the agent was given never reaches the details, the state or the settings.
            const QString out
                = secretMask::hide(text::decodeUtf8(exit.standardOutput).value_or(QString()), key);
            const QString err
                = secretMask::hide(text::decodeUtf8(exit.standardError).value_or(QString()), key);
            // Posted rather than called directly: even a child that ends at once reaches
            // exitStep() only after launch() has returned, with testProc_ set. Output that is not
            // valid UTF-8 arrives here as an empty string.
            dispatch::main().async([self, test, status = exit.status, out, err] {
                if (self)
                    self->exitStep(test, status, out, err);
            });
        });
    // No child means no exit to wait for, so the test fails here and no time-out is armed.
    if (!started.process) {
        fail(QStringLiteral("Couldn't run the command: ") + started.error);
        return;
    }
    testProc_ = started.process;
    // The timer is never cancelled. When it fires after the test has settled, or during a newer
    // one, timeoutStep() ignores it.
    options_.after(options_.timeout, [self, test] {
        if (self)
            self->timeoutStep(test);
    });
}

void ProducerTestRun::exitStep(quint64 test, int status, const QString& out, const QString& err)
{
    if (test != currentTest_)
        return; // a newer test has started
    QStringList outputs;
    for (const QString& output : { out, err }) {
        if (!output.isEmpty())
            outputs.append(output);
    }
    // The log is filled in even when the test is already settled, so the output of a child ended
    // by the time-out can still be read.
    stderrLog_ = outputs.join(QStringLiteral("\n---\n"));
    Q_EMIT changed();
    // Exit code 0 proves only that the agent ran; the test passes through received() alone, which
    // may come after the exit.
    if (state_ != testing || status == 0)
        return; // already over, or waiting for the reply or the time-out

    const QString joined = out + u'\n' + err;
    // Both streams are searched, in lower case, since the sign-in message may be in either one and
    // in any capitals.
    const QString lowered = text::lower(joined);
    if (lowered.contains(QLatin1String("not logged in"))
        || lowered.contains(QLatin1String("please run /login"))) {
        needsLogin_ = true;
        Q_EMIT changed();
        fail(QStringLiteral("Claude Code isn't signed in on this computer — two steps below."));
        return;
    }
    // The first non-empty line, with standard output ahead of standard error. With nothing on
    // standard output, "command not found" on standard error and status 127, the message is "Your
    // agent exited with code 127 — command not found".
    const QString reason = joined.split(u'\n', Qt::SkipEmptyParts).value(0);
    QString message = QStringLiteral("Your agent exited with code ") + QString::number(status);
    if (!reason.isEmpty())
        message += QStringLiteral(" — ") + reason;
    fail(message);
}

void ProducerTestRun::timeoutStep(quint64 test)
{
    if (test != currentTest_ || state_ != testing)
        return;
    // Recorded before the ended child's exit step, which then only refreshes the log.
    applyFailure(QStringLiteral("No reply after 2 minutes — Show details usually says why."));
    // The child may have exited with code 0 without replying, so it is ended only if it still
    // runs.
    if (testProc_ && testProc_->isRunning())
        testProc_->terminate();
}

void ProducerTestRun::received(const QString& text)
{
    QPointer<ProducerTestRun> self(this);
    dispatch::main().async([self, text] {
        if (!self)
            return;
        // Neither the state nor the test number is checked here: a reply that comes after the
        // time-out still turns "failed" into "connected".
        self->state_ = QStringLiteral("connected");
        if (text.contains(QLatin1String("web:ok"))) {
            self->webResearchOK_ = true;
            self->detail_ = QStringLiteral("Connected — web research works");
        } else if (text.contains(QLatin1String("web:blocked"))) {
            self->webResearchOK_ = false;
            self->detail_ = QStringLiteral("Connected, but web research is blocked");
        } else {
            // A reply with neither marker still proves the connection. Web research stays unknown
            // and the host sees the reply's own text.
            self->webResearchOK_.reset();
            self->detail_ = text;
        }
        Q_EMIT self->changed();
        // Success is saved with an empty detail, which replaces the message of an earlier failure.
        self->saveConnection(QStringLiteral("connected"), QString());
    });
}

void ProducerTestRun::fail(const QString& message)
{
    QPointer<ProducerTestRun> self(this);
    // Queued even when called on the main thread, so the state is still "testing" when fail()
    // returns.
    dispatch::main().async([self, message] {
        if (self)
            self->applyFailure(message);
    });
}

void ProducerTestRun::applyFailure(const QString& message)
{
    state_ = QStringLiteral("failed");
    detail_ = message;
    Q_EMIT changed();
    saveConnection(QStringLiteral("failed"), message);
}

} // namespace larkspan
