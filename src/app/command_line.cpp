#include "app/command_line.h"

#include "engine/app_version.h"
#include "engine/event_log.h"
#include "engine/host_action.h"
#include "engine/platform_preference.h"
#include "engine/platform_router.h"
#include "engine/preset_store.h"
#include "meeting/meeting_engines.h"
#include "platform/clipboard_keeper.h"
#include "platform/console.h"
#include "platform/desktop.h"
#include "platform/text.h"

#include <QByteArray>

namespace larkspan {

namespace {

const char* const usageLine
    = "usage: larkspan [list | version | send <id> | dry <id> | force <id> | do <action>]";

// What --help prints: the usage line, then what each command and a start without one does.
const char* const helpText = R"(
Without arguments Larkspan starts in the tray (without windows where there is no display); a
larkspan: link as the only argument goes to the copy that runs.

  list          the saved messages: id, label and length
  version       the version of Larkspan
  send <id>     posts the saved message into the meeting's chat
  dry <id>      finds the meeting and its chat, and posts nothing
  force <id>    the same as send
  do <action>   runs one host control ("larkspan do" names them)
  diagnose      what Larkspan finds of Google Meet and Zoom
  status        the meeting Larkspan would post into

A command drives the meeting itself, whether or not Larkspan runs. Results go to standard
output, failures to standard error, and the exit status is 0 on success.

LARKSPAN_DESKTOP=sim:<scenario.json>   drive a simulated meeting instead of this desktop's
LARKSPAN_ENDPOINT_PORT=<port>          Larkspan's endpoint listens there, not on 127.0.0.1:49317)";

// One run of the command line: the store it made and where it writes.
class Run {
public:
    Run(const CommandLineIO& io)
        : io_(io)
    {
    }

    int dispatch(const QStringList& arguments)
    {
        const QString command = arguments.value(0);
        // A file the run could not read leaves it nothing to list, send or go by; the version
        // and the desktop's diagnosis need none of it.
        static const QStringList usingTheFile { QStringLiteral("list"), QStringLiteral("status"),
            QStringLiteral("send"), QStringLiteral("dry"), QStringLiteral("force"), QStringLiteral("do") };
        if (store_.couldNotRead() && usingTheFile.contains(command))
            return fail(store_.loadWarning().value_or(QString()), 1);
        if (command == u"list")
            return list();
        if (command == u"diagnose")
            return diagnose();
        if (command == u"status")
            return status();
        if (command == u"version" || command == u"--version") {
            print(appVersion());
            return 0;
        }
        if (command == u"send" || command == u"dry" || command == u"force")
            return send(command, arguments);
        if (command == u"do")
            return perform(arguments);
        return fail(QString::fromLatin1(usageLine), 1);
    }

    // A run whose store could not write presets.json (its first start's messages) does not end
    // as a success: the messages it began with are gone once it exits.
    int reportUnsaved(int status)
    {
        const std::optional<QString> problem = store_.whyUnsaved();
        if (!problem)
            return status;
        fail(QStringLiteral("Couldn't save your messages and vault: ") + *problem + u'.', 1);
        return status == 0 ? 1 : status;
    }

private:
    void print(const QString& text) { io_.out(text); }

    // "larkspan: " and the message on standard error.
    int fail(const QString& message, int status)
    {
        io_.err(QStringLiteral("larkspan: ") + message);
        return status;
    }

    // Before the first engine is built; a desktop that cannot be set up ends the run.
    std::optional<int> prepare()
    {
        if (!io_.prepareDesktop)
            return std::nullopt;
        if (auto problem = io_.prepareDesktop())
            return fail(*problem, 1);
        return std::nullopt;
    }

    PlatformPreference preference() const
    {
        return platformPreference::fromSetting(store_.settings().platform);
    }

    int list()
    {
        for (const Preset& preset : store_.presets()) {
            print(preset.id + u'\t' + preset.label + QStringLiteral("\t(")
                + QString::number(text::graphemeCount(preset.text)) + QStringLiteral(" chars)"));
        }
        return 0;
    }

    int diagnose()
    {
        if (auto stop = prepare())
            return *stop;
        print(QStringLiteral("desktop: ") + platform::desktop().description());
        print(QStringLiteral("\n— Google Meet —"));
        print(platformRouter::meetDiagnose());
        print(QStringLiteral("\n— Zoom —"));
        const auto zoom = platformRouter::factory().makeZoom;
        const auto engine = zoom ? zoom() : nullptr;
        const bool available = engine && engine->isAvailable();
        print(QStringLiteral("available: ") + (available ? QStringLiteral("true") : QStringLiteral("false")));
        return 0;
    }

    int status()
    {
        if (auto stop = prepare())
            return *stop;
        print(platformRouter::status(preference()));
        return 0;
    }

    int send(const QString& command, const QStringList& arguments)
    {
        if (arguments.size() < 2)
            return fail(QStringLiteral("usage: larkspan ") + command + QStringLiteral(" <preset-id>"), 1);
        const QString id = arguments.at(1);
        const std::optional<Preset> preset = store_.preset(id);
        if (!preset)
            return fail(QStringLiteral("unknown preset \"") + id + QStringLiteral("\""), 1);
        const bool dryRun = command == u"dry";

        if (auto stop = prepare())
            return *stop;
        const auto resolution = platformRouter::resolve(preference());
        if (!resolution.platform)
            return fail(resolution.reason, 3);
        const EngineResult result
            = resolution.platform->send(preset->text, store_.settings().recipient, dryRun);
        // The host's own copy, put back on the clipboard by the send, would go as this process
        // exits.
        platform::keepClipboardAfterExit(platform::desktop().pasteboard());
        return report(id, result);
    }

    int perform(const QStringList& arguments)
    {
        const std::optional<HostAction> action = hostAction::fromRawValue(arguments.value(1));
        if (arguments.size() < 2 || !action) {
            QStringList offered;
            for (HostAction a : hostAction::offered())
                offered << hostAction::rawValue(a);
            return fail(QStringLiteral("usage: larkspan do <") + offered.join(u'|') + u'>', 1);
        }

        if (auto stop = prepare())
            return *stop;
        const auto resolution = platformRouter::resolve(preference());
        if (!resolution.platform)
            return fail(resolution.reason, 3);
        // The actions that need the direct Zoom connection always end here: no engine offers them.
        if (!resolution.platform->supportedActions().contains(*action)) {
            return fail(hostAction::displayName(*action) + QStringLiteral(" isn't supported on ")
                    + resolution.platform->displayName(),
                4);
        }
        const EngineResult result = resolution.platform->perform(*action);
        return report(QStringLiteral("do:") + hostAction::rawValue(*action), result);
    }

    // An engine ran: one log line (no route) and the result's message on standard output.
    int report(const QString& logId, const EngineResult& result)
    {
        eventLog::log(logId, result.ok ? QStringLiteral("OK") : QStringLiteral("FAIL"), result.code,
            result.message + QStringLiteral(" (cli)"));
        print(result.message);
        return result.code;
    }

    const CommandLineIO& io_;
    // Made before the command is looked at: every run, an unknown command included, reads
    // presets.json and does what a first start does when it is missing. It never sets aside or
    // writes over a file it could not read: that is the application's to do.
    PresetStore store_ { PresetStore::Holder::commandLine };
};

} // namespace

int runCLI(const QStringList& arguments, const CommandLineIO& io)
{
    // Asked for help, the command line reads and writes nothing of the host's.
    if (arguments.value(0) == u"--help") {
        io.out(QString::fromLatin1(usageLine) + QString::fromUtf8(helpText));
        return 0;
    }
    Run run(io);
    const int status = run.dispatch(arguments);
    return run.reportUnsaved(status);
}

bool drivesDesktop(const QStringList& arguments)
{
    static const QStringList driving { QStringLiteral("send"), QStringLiteral("dry"), QStringLiteral("force"),
        QStringLiteral("do"), QStringLiteral("status"), QStringLiteral("diagnose") };
    return driving.contains(arguments.value(0));
}

int runCLI(const QStringList& arguments)
{
    // A send's keeper of the host's clipboard is this program started again.
    if (const auto status = platform::runClipboardKeeperIfAsked())
        return *status;
    CommandLineIO io;
    io.out = console::printOut;
    io.err = console::printErr;
    io.prepareDesktop = []() -> std::optional<QString> {
        const platform::DesktopChoice choice = platform::installDesktopFromEnvironment();
        if (!choice.desktop)
            return choice.error;
        meetingEngines::install();
        return std::nullopt;
    };
    return runCLI(arguments, io);
}

} // namespace larkspan
