/*
 * Turns a scenario written in JSON into a SimDesktop with its applications and the faults they are
 * to show. loadScenario() reads the file, loadScenarioJson() parses it and build() applies the
 * top-level keys, with "front" and "faults" last because they name applications and elements set
 * up before them. Each kind of application has a table from its keys to readers, which check a
 * value and store it in an options record. A problem travels up as a text, empty for none, gaining
 * the place where it arose on the way, and the first one ends the load.
 */
#include "platform/sim/scenario.h"

#include "platform/paths.h"
#include "platform/sim/meet_call.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/zoom_meeting.h"
#include "platform/stream_deck_host.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <unistd.h>

namespace larkspan::sim {

namespace {

// Reads one option into an options record; answers a problem, or an empty string.
template <typename Options> using Field = std::function<QString(const QJsonValue&, Options&)>;

// Takes true and false alone: 1 or "true" is refused rather than converted. On a refusal the
// option keeps its value, as in the readers below.
template <typename Options> Field<Options> flag(bool Options::*member)
{
    return [member](const QJsonValue& v, Options& o) {
        if (!v.isBool())
            return QStringLiteral("must be true or false");
        o.*member = v.toBool();
        return QString();
    };
}

template <typename Options> Field<Options> seconds(double Options::*member)
{
    return [member](const QJsonValue& v, Options& o) {
        // null means the change never comes.
        if (v.isNull()) {
            // MeetCallOptions and addStreamDeck() take a negative delay as never, so a negative
            // number in the file has the same effect there as null.
            o.*member = -1;
            return QString();
        }
        if (!v.isDouble())
            return QStringLiteral("must be a number of seconds, or null for never");
        o.*member = v.toDouble();
        return QString();
    };
}

template <typename Options> Field<Options> count(int Options::*member)
{
    return [member](const QJsonValue& v, Options& o) {
        // toInt() answers 0 for a number that is not whole or does not fit an int, so the
        // comparison catches both: 2.5 and 3000000000 give 0, which differs from the number
        // itself.
        if (!v.isDouble() || v.toDouble() < 0 || v.toDouble() != double(v.toInt()))
            return QStringLiteral("must be a whole number, 0 or more");
        o.*member = v.toInt();
        return QString();
    };
}

template <typename Options> Field<Options> text(QString Options::*member, QStringList allowed = {})
{
    return [member, allowed](const QJsonValue& v, Options& o) {
        if (!v.isString())
            return QStringLiteral("must be a string");
        // The joiner closes one quote and opens the next, so with the outer pair the list reads
        // "basic", "advanced", "none".
        if (!allowed.isEmpty() && !allowed.contains(v.toString()))
            return QStringLiteral("must be one of \"%1\"").arg(allowed.join(QStringLiteral("\", \"")));
        o.*member = v.toString();
        return QString();
    };
}

// One item that is not a string refuses the whole list. An empty list is a valid answer, so
// callers test the optional and not the length.
std::optional<QStringList> strings(const QJsonValue& v)
{
    if (!v.isArray())
        return std::nullopt;
    QStringList list;
    for (const auto& item : v.toArray()) {
        if (!item.isString())
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

// Maps the keys of a "zoom" application to their readers. The table is built on the first call and
// kept, so the reference stays good. An option without a line here cannot be set from a scenario:
// readOptions() refuses its key.
const std::map<QString, Field<ZoomMeetingOptions>>& zoomFields()
{
    using O = ZoomMeetingOptions;
    static const std::map<QString, Field<O>> fields {
        { QStringLiteral("meetingLive"), flag(&O::meetingLive) },
        { QStringLiteral("meetingMenu"), flag(&O::meetingMenu) },
        { QStringLiteral("chatOpen"), flag(&O::chatOpen) },
        { QStringLiteral("chatMenuItem"), flag(&O::chatMenuItem) },
        { QStringLiteral("chatOpenDelay"), seconds(&O::chatOpenDelay) },
        { QStringLiteral("recipient"), text(&O::recipient) },
        { QStringLiteral("recipientRow"), flag(&O::recipientRow) },
        { QStringLiteral("composer"), flag(&O::composer) },
        { QStringLiteral("composerDeep"), flag(&O::composerDeep) },
        { QStringLiteral("sendButton"), flag(&O::sendButton) },
        { QStringLiteral("sendDelay"), seconds(&O::sendDelay) },
        { QStringLiteral("draft"), text(&O::draft) },
        { QStringLiteral("messages"),
            [](const QJsonValue& v, O& o) {
                if (!v.isArray())
                    return QStringLiteral("must be a list of {\"sender\", \"to\", \"text\"}");
                for (const auto& item : v.toArray()) {
                    const QJsonObject m = item.toObject();
                    if (!item.isObject() || !m.value(QStringLiteral("sender")).isString()
                        || !m.value(QStringLiteral("text")).isString())
                        return QStringLiteral("must be a list of {\"sender\", \"to\", \"text\"}");
                    // A message without a "to", or with one that is not a string, goes to
                    // "Everyone". Items before a bad one are already appended by then, but
                    // buildApplication() gives up the whole record on a problem.
                    o.messages.append({ m.value(QStringLiteral("sender")).toString(),
                        m.value(QStringLiteral("to")).toString(QStringLiteral("Everyone")),
                        m.value(QStringLiteral("text")).toString() });
                }
                return QString();
            } },
        { QStringLiteral("messageDepth"), count(&O::messageDepth) },
        { QStringLiteral("host"), flag(&O::host) },
        { QStringLiteral("hostToolsDelay"), seconds(&O::hostToolsDelay) },
        { QStringLiteral("waitingRoom"), flag(&O::waitingRoom) },
        { QStringLiteral("locked"), flag(&O::locked) },
        { QStringLiteral("checkboxValues"),
            text(&O::checkboxValues,
                { QStringLiteral("number"), QStringLiteral("boolean"), QStringLiteral("string") }) },
        { QStringLiteral("checkboxDelay"), seconds(&O::checkboxDelay) },
        { QStringLiteral("whoCanShare"), text(&O::whoCanShare) },
        { QStringLiteral("whoCanShareShowing"), flag(&O::whoCanShareShowing) },
        { QStringLiteral("whoCanShareDelay"), seconds(&O::whoCanShareDelay) },
        { QStringLiteral("sharing"), flag(&O::sharing) },
        { QStringLiteral("stopShareMenuItem"), flag(&O::stopShareMenuItem) },
        { QStringLiteral("pickerDelay"), seconds(&O::pickerDelay) },
        { QStringLiteral("audioTileTab"),
            text(&O::audioTileTab,
                { QStringLiteral("basic"), QStringLiteral("advanced"), QStringLiteral("none") }) },
        { QStringLiteral("confirmDelay"), seconds(&O::confirmDelay) },
        { QStringLiteral("shareStartDelay"), seconds(&O::shareStartDelay) },
        { QStringLiteral("shareStopDelay"), seconds(&O::shareStopDelay) },
        { QStringLiteral("moreMenu"), flag(&O::moreMenu) },
        { QStringLiteral("moreMenuDelay"), seconds(&O::moreMenuDelay) },
        { QStringLiteral("polls"), flag(&O::polls) },
        { QStringLiteral("pollsOpen"), flag(&O::pollsOpen) },
        { QStringLiteral("pollsOnScreen"), flag(&O::pollsOnScreen) },
        { QStringLiteral("pollsDelay"), seconds(&O::pollsDelay) },
        { QStringLiteral("livestream"), flag(&O::livestream) },
        { QStringLiteral("livestreamCustom"), flag(&O::livestreamCustom) },
        { QStringLiteral("submenuDelay"), seconds(&O::submenuDelay) },
        { QStringLiteral("submenuMisses"), count(&O::submenuMisses) },
        { QStringLiteral("liveCloseDelay"), seconds(&O::liveCloseDelay) },
    };
    return fields;
}

// Works as zoomFields() does. Options of the record that are not listed, such as draft and
// pageDialog, keep their defaults in a scenario and can be set from code.
const std::map<QString, Field<MeetCallOptions>>& meetFields()
{
    using O = MeetCallOptions;
    static const std::map<QString, Field<O>> fields {
        { QStringLiteral("browser"), text(&O::browser) },
        { QStringLiteral("meetWindow"), flag(&O::meetWindow) },
        { QStringLiteral("otherWindow"), flag(&O::otherWindow) },
        { QStringLiteral("windowTitle"), text(&O::windowTitle) },
        { QStringLiteral("inCallDelay"), seconds(&O::inCallDelay) },
        { QStringLiteral("chatOpen"), flag(&O::chatOpen) },
        { QStringLiteral("chatToggle"), flag(&O::chatToggle) },
        { QStringLiteral("toggleOutside"), flag(&O::toggleOutside) },
        { QStringLiteral("panelDelay"), seconds(&O::panelDelay) },
        { QStringLiteral("pasteWorks"), flag(&O::pasteWorks) },
        { QStringLiteral("returnPosts"), flag(&O::returnPosts) },
        { QStringLiteral("postDelay"), seconds(&O::postDelay) },
        { QStringLiteral("transcriptShows"), flag(&O::transcriptShows) },
        { QStringLiteral("messages"),
            [](const QJsonValue& v, O& o) {
                const auto list = strings(v);
                if (!list)
                    return QStringLiteral("must be a list of strings");
                o.messages = *list;
                return QString();
            } },
    };
    return fields;
}

struct StreamDeckOptions {
    bool running = true;
    bool installed = true;
    double quitDelay = 0.5;
};

const std::map<QString, Field<StreamDeckOptions>>& streamDeckFields()
{
    using O = StreamDeckOptions;
    static const std::map<QString, Field<O>> fields {
        { QStringLiteral("running"), flag(&O::running) },
        { QStringLiteral("installed"), flag(&O::installed) },
        { QStringLiteral("quitDelay"), seconds(&O::quitDelay) },
    };
    return fields;
}

// A program known just by its bundle identifier, which has no default and must be given. An empty
// window title means a process without a window.
struct OtherOptions {
    QString bundleId;
    QString window;
};

const std::map<QString, Field<OtherOptions>>& otherFields()
{
    using O = OtherOptions;
    static const std::map<QString, Field<O>> fields {
        { QStringLiteral("bundleId"), text(&O::bundleId) },
        { QStringLiteral("window"), text(&O::window) },
    };
    return fields;
}

// Fills options from an object, refusing keys it does not know (a misspelt option would
// otherwise be silently ignored and the scenario would not be the one its author meant).
template <typename Options>
QString readOptions(const QJsonObject& object, const std::map<QString, Field<Options>>& fields,
    const QString& where, Options& options)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == QLatin1String("kind"))
            continue;
        const auto field = fields.find(it.key());
        if (field == fields.end())
            return QStringLiteral("%1 has an unknown key \"%2\"").arg(where, it.key());
        const QString problem = field->second(it.value(), options);
        // The reader's text completes a sentence: "applications[0]" and the key "chatOpen" give
        // "applications[0].chatOpen must be true or false".
        if (!problem.isEmpty())
            return QStringLiteral("%1.%2 %3").arg(where, it.key(), problem);
    }
    return {};
}

// Chooses the table by "kind", fills that kind's options and touches the world after that, so an
// entry with a bad key adds nothing to it. The tags an application can show go into `tags`,
// against which applyFault() checks element names.
QString buildApplication(
    World& world, const SelectorWords& words, const QJsonValue& value, int index, QStringList& tags)
{
    const QString where = QStringLiteral("applications[%1]").arg(index);
    if (!value.isObject())
        return QStringLiteral("%1 must be an object").arg(where);
    const QJsonObject object = value.toObject();
    const QString kind = object.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("zoom")) {
        ZoomMeetingOptions options;
        const QString problem = readOptions(object, zoomFields(), where, options);
        if (!problem.isEmpty())
            return problem;
        ZoomMeeting::build(world, words, options);
        tags += ZoomMeeting::tags();
    } else if (kind == QLatin1String("meet")) {
        MeetCallOptions options;
        const QString problem = readOptions(object, meetFields(), where, options);
        if (!problem.isEmpty())
            return problem;
        MeetCall::build(world, words, options);
        tags += MeetCall::tags();
    } else if (kind == QLatin1String("streamDeck")) {
        StreamDeckOptions options;
        const QString problem = readOptions(object, streamDeckFields(), where, options);
        if (!problem.isEmpty())
            return problem;
        // Adds no tags, so a fault can reach this application by its bundle identifier but not by
        // an element. The same goes for "other".
        addStreamDeck(world, options.running, options.installed, options.quitDelay);
    } else if (kind == QLatin1String("other")) {
        OtherOptions options;
        const QString problem = readOptions(object, otherFields(), where, options);
        if (!problem.isEmpty())
            return problem;
        // Checked after the reading, since readOptions() finds wrong keys and types but not
        // missing ones.
        if (options.bundleId.isEmpty())
            return QStringLiteral("%1 needs a \"bundleId\"").arg(where);
        const ProcessId pid = world.addProcess(options.bundleId);
        if (!options.window.isEmpty())
            world.addWindow(pid, NodeSpec().withTitle(options.window).withFrame(QRectF(40, 40, 900, 600)));
    } else {
        return QStringLiteral("%1.kind must be \"zoom\", \"meet\", \"streamDeck\" or \"other\"").arg(where);
    }
    return {};
}

// A fault names either an application, which it makes hang, or an element by its tag; with
// "application" present the element keys are not looked at. An unknown name is a problem, since a
// fault that hits nothing would go unnoticed.
QString applyFault(World& world, const QJsonValue& value, int index, const QStringList& knownTags)
{
    const QString where = QStringLiteral("faults[%1]").arg(index);
    if (!value.isObject())
        return QStringLiteral("%1 must be an object").arg(where);
    const QJsonObject f = value.toObject();
    if (f.contains(QStringLiteral("application"))) {
        const QString bundleId = f.value(QStringLiteral("application")).toString();
        // Looks at running processes, so a Stream Deck with "running" false is not found. The
        // first match is taken; another process with the same identifier is left as it is.
        for (const auto& p : world.runningProcesses()) {
            if (p.bundleId == bundleId) {
                // Without "hung" the process hangs, so naming the application is enough; false
                // clears it.
                world.updateProcess(
                    p.pid, [&](Process& proc) { proc.hung = f.value(QStringLiteral("hung")).toBool(true); });
                return {};
            }
        }
        return QStringLiteral("%1 names the application \"%2\", which the scenario does not run")
            .arg(where, bundleId);
    }
    const QString tag = f.value(QStringLiteral("element")).toString();
    // Tested against the tags an application can show, not the elements there now:
    // meet.chatToggle, for one, waits for inCallDelay.
    if (!knownTags.contains(tag)) {
        return QStringLiteral(
            "%1 names the element \"%2\", which no application of the scenario shows (known: %3)")
            .arg(where, tag, knownTags.join(QStringLiteral(", ")));
    }
    // Starts from the faults the tag has already, so two entries for one element add up: "press"
    // ignored in the first stays when the second sets "paste".
    Faults faults = world.faultsFor(tag);
    for (auto it = f.begin(); it != f.end(); ++it) {
        const QString key = it.key();
        const QString v = it.value().toString();
        if (key == QLatin1String("element"))
            continue;
        // Key and value are tested together, so a known key with an unknown value, such as
        // "press": "late", ends as an unknown fault as well. "timeout" has two forms: true is for
        // all reads, a list such as ["AXTitle"] for those attributes.
        if (key == QLatin1String("press") && v == QLatin1String("error"))
            faults.pressError = ax::Error::cannotComplete;
        else if (key == QLatin1String("press") && v == QLatin1String("ignored"))
            faults.pressIgnored = true;
        else if (key == QLatin1String("value") && v == QLatin1String("ignored"))
            faults.valueSet = Faults::ValueSet::ignored;
        else if (key == QLatin1String("value") && v == QLatin1String("altered"))
            faults.valueSet = Faults::ValueSet::altered;
        else if (key == QLatin1String("value") && v == QLatin1String("refused"))
            faults.valueSet = Faults::ValueSet::refused;
        else if (key == QLatin1String("paste") && v == QLatin1String("ignored"))
            faults.pasteIgnored = true;
        else if (key == QLatin1String("noSize") && it.value().isBool())
            faults.noSize = it.value().toBool();
        else if (key == QLatin1String("timeout") && it.value().isBool())
            faults.everyReadTimesOut = it.value().toBool();
        else if (const auto attributes = strings(it.value()); key == QLatin1String("timeout") && attributes)
            faults.timeoutAttributes = QSet<QString>(attributes->begin(), attributes->end());
        else
            return QStringLiteral("%1 has an unknown fault \"%2\"").arg(where, key);
    }
    // Given by tag rather than by node, since an element such as meet.panel need not exist yet
    // when the scenario loads.
    world.setFaults(tag, faults);
    return {};
}

// Why the transcript file cannot take a line, or empty when it can. Nothing is written: an
// existing file is opened for appending, a new one needs a folder it can be created in.
QString transcriptProblem(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists()) {
        // Without O_CREAT and O_TRUNC the open leaves the file as it was. A folder given as the
        // path fails here too, as it cannot be opened for writing.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return {};
    }
    const QString folder = info.absolutePath();
    // Succeeds when the folder is there already. A missing one is created, parents included, and
    // stays even when a later step of the load fails.
    if (!QDir().mkpath(folder))
        return QStringLiteral("its folder cannot be created");
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

// Keeps an order that later steps rely on: the words label the applications, the applications give
// the processes that "front" picks from, and the faults need both processes and tags. It stops at
// the first problem with `desktop` partly filled, so the caller must drop it then.
QString build(SimDesktop& desktop, const QJsonObject& root, const QString& scenarioDir)
{
    // "description" is accepted and not read below: room for a note, as JSON has no comments.
    static const QStringList known { QStringLiteral("selectors"), QStringLiteral("transcript"),
        QStringLiteral("trusted"), QStringLiteral("windowListReadable"), QStringLiteral("applications"),
        QStringLiteral("front"), QStringLiteral("faults"), QStringLiteral("description") };
    for (const QString& key : root.keys()) {
        if (!known.contains(key))
            return QStringLiteral("it has an unknown key \"%1\"").arg(key);
    }
    World& world = desktop.world();

    QString selectorsPath = QDir(paths::resources()).filePath(QStringLiteral("selectors.json"));
    if (root.contains(QStringLiteral("selectors"))) {
        if (!root.value(QStringLiteral("selectors")).isString())
            return QStringLiteral("\"selectors\" must be a path");
        // A relative path counts from the scenario's folder: "words.json" in /a/b/call.json is
        // /a/b/words.json. An absolute path is taken as it is.
        selectorsPath
            = QDir(scenarioDir).absoluteFilePath(root.value(QStringLiteral("selectors")).toString());
    }
    QString problem;
    // Lives until build() returns; an application that looks words up later must hold its own
    // copy, as MeetCall does in words_.
    const auto words = SelectorWords::load(selectorsPath, &problem);
    if (!words)
        return problem;

    if (root.contains(QStringLiteral("transcript"))) {
        if (!root.value(QStringLiteral("transcript")).isString())
            return QStringLiteral("\"transcript\" must be a path");
        // Relative to where the program runs, so a checker outside knows where to look.
        const QString transcript
            = QFileInfo(root.value(QStringLiteral("transcript")).toString()).absoluteFilePath();
        // Refused now rather than every send reporting success while nothing is written.
        if (const QString why = transcriptProblem(transcript); !why.isEmpty())
            return QStringLiteral("its transcript file %1 cannot be written (%2)").arg(transcript, why);
        world.setTranscriptFile(transcript);
    }
    // Wrong types are refused here because toBool(true) below would read "no" as true. A missing
    // key is undefined and passes, to become true.
    for (const char* key : { "trusted", "windowListReadable" }) {
        const QJsonValue v = root.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isBool())
            return QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key));
    }
    world.setTrusted(root.value(QStringLiteral("trusted")).toBool(true));
    world.setWindowListReadable(root.value(QStringLiteral("windowListReadable")).toBool(true));

    const QJsonValue apps = root.value(QStringLiteral("applications"));
    if (!apps.isUndefined() && !apps.isArray())
        return QStringLiteral("\"applications\" must be a list");
    QStringList tags;
    for (int i = 0; i < apps.toArray().size(); ++i) {
        problem = buildApplication(world, *words, apps.toArray().at(i), i, tags);
        if (!problem.isEmpty())
            return problem;
    }

    // Looks for a running process with this bundle identifier, so it comes after the applications.
    // With several, the first is activated.
    if (root.contains(QStringLiteral("front"))) {
        const QString front = root.value(QStringLiteral("front")).toString();
        bool found = false;
        for (const auto& p : world.runningProcesses()) {
            if (p.bundleId == front) {
                world.activate(p.pid);
                found = true;
                break;
            }
        }
        if (!found)
            return QStringLiteral("\"front\" names \"%1\", which the scenario does not run").arg(front);
    }

    const QJsonValue faults = root.value(QStringLiteral("faults"));
    if (!faults.isUndefined() && !faults.isArray())
        return QStringLiteral("\"faults\" must be a list");
    for (int i = 0; i < faults.toArray().size(); ++i) {
        problem = applyFault(world, faults.toArray().at(i), i, tags);
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

} // namespace

// The two flags are independent: installed without running is a host that is there but not
// started, and 0 is returned since it has no process.
ProcessId addStreamDeck(World& world, bool running, bool installed, double quitDelay)
{
    // Under the identity the plug-in installer looks for, so it finds the simulated host.
    const QString bundleId = platform::streamDeckHost::applicationID();
    if (installed)
        world.install(bundleId, QStringLiteral("/usr/share/applications/opendeck.desktop"));
    if (!running)
        return 0;
    const ProcessId pid = world.addProcess(bundleId);
    // A negative delay, which is what null in a scenario becomes, turns into no value and so
    // stands for never.
    world.updateProcess(
        pid, [&](Process& p) { p.quitDelay = quitDelay < 0 ? std::nullopt : std::optional(quitDelay); });
    return pid;
}

// `path` is not opened here: it appears in the messages, and its folder is where a relative
// "selectors" path starts. JSON from memory therefore needs a fitting path too.
LoadedScenario loadScenarioJson(const QByteArray& json, const QString& path)
{
    // Problem texts lack a full stop because they land inside this sentence, which adds it.
    auto fail = [&](const QString& problem) {
        return LoadedScenario { nullptr,
            QStringLiteral("The scenario file %1 cannot be used: %2.").arg(path, problem) };
    };
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError)
        return fail(QStringLiteral("it is not valid JSON (%1 at byte %2)")
                        .arg(parse.errorString())
                        .arg(parse.offset));
    if (!doc.isObject())
        return fail(QStringLiteral("its top level is not an object"));
    auto desktop = std::make_shared<SimDesktop>();
    const QString problem = build(*desktop, doc.object(), QFileInfo(path).absolutePath());
    if (!problem.isEmpty())
        return fail(problem);
    return { desktop, {} };
}

// Reads the whole file and leaves the rest to loadScenarioJson(). A success is a desktop with an
// empty problem, a failure a null desktop with a sentence to show.
LoadedScenario loadScenario(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return { nullptr,
            QStringLiteral("The scenario file %1 cannot be used: it cannot be read (%2).")
                .arg(path, file.errorString()) };
    }
    return loadScenarioJson(file.readAll(), path);
}

} // namespace larkspan::sim
