/*
 * Turns requests to the local endpoint into calls on an EndpointBackend, and the answers into
 * compact JSON or fixed replies. plugInto ties a method and path to a small lambda, which hands
 * the body or path and the backend to a handler. Bodies are read through bodyObject and
 * stringMember, so broken JSON, a missing member and one of the wrong type look alike to a
 * handler. Sending and host controls are only started here: the reply says accepted, and the
 * outcome is found later in the result records. The handlers keep no state between requests.
 */
#include "endpoint/app_routes.h"

#include "endpoint/endpoint_backend.h"
#include "endpoint/fixed_replies.h"
#include "endpoint/routes.h"
#include "endpoint/vault_routes.h"
#include "engine/host_action.h"
#include "engine/result_records.h"
#include "platform/text.h"
#include "producer/staged_message.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace larkspan::appRoutes {

namespace {

QByteArray compact(const QJsonDocument& document)
{
    return document.toJson(QJsonDocument::Compact);
}

// Tells "not given" from "given but empty": a missing key, null or a number yields none, while
// {"text":""} yields an empty string. Callers that mind blank text must test for it themselves.
std::optional<QString> stringMember(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

QString stagedNote(const QString& label)
{
    return QStringLiteral("your saved message \u201C") + label + QStringLiteral("\u201D");
}

} // namespace

// A parse failure is not reported: it leaves a null document, which is no object. Both "{" and
// "[1]" therefore become an empty object, and the caller answers with its own shape error at the
// first member it misses.
QJsonObject bodyObject(const QString& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    return document.isObject() ? document.object() : QJsonObject {};
}

QByteArray presetsJSON(EndpointBackend& backend)
{
    if (auto ready = backend.presetsListJSON())
        return *std::move(ready);
    return presetsJSON(backend.presets());
}

QByteArray presetsJSON(const QList<EndpointBackend::Preset>& presets)
{
    QJsonArray list;
    // Only id and label go out; the message's text is left behind. No messages at all gives "[]",
    // the same answer the route gives without a backend.
    for (const auto& preset : presets)
        list.append(QJsonObject { { "id", preset.id }, { "label", preset.label } });
    return compact(QJsonDocument(list));
}

// Text wins over presetId: a body with both sends the text and ignores the id. With staging
// required, either kind is put before the host as a draft instead of being sent, yet the caller
// gets the same accepted reply and learns the difference from the result record.
QByteArray send(const QString& body, EndpointBackend& backend, ResultRecords& records)
{
    const QJsonObject object = bodyObject(body);
    if (const auto text = stringMember(object, QStringLiteral("text"))) {
        // Free text has no id of its own, so each one is accepted under this shared id.
        const QString id = QStringLiteral("agent");
        if (backend.agentsMustStage()) {
            backend.stage(*text, QString(), QString(), stagedKind::rawValue(StagedKind::draft));
            // Written before the reply leaves, so the caller's first poll already sees it.
            records.record(id, true, QString::fromUtf8(fixedReplies::stagingMessage));
        } else {
            backend.sendFreeText(*text);
        }
        return fixedReplies::accepted(id);
    }
    if (const auto id = stringMember(object, QStringLiteral("presetId"))) {
        if (backend.agentsMustStage()) {
            // An id that names no message is never staged: it takes the send path and ends
            // there as a failure under that id.
            if (const auto preset = backend.preset(*id)) {
                // The saved message's own text is staged, and the note names its label so that the
                // draft can be traced back to it.
                backend.stage(preset->text, stagedNote(preset->label), QString(),
                    stagedKind::rawValue(StagedKind::draft));
                records.record(*id, true, QString::fromUtf8(fixedReplies::stagingMessage));
                return fixedReplies::accepted(*id);
            }
        }
        // With staging off the id is not looked up here, so an unknown one also gets the accepted
        // reply.
        backend.sendPreset(*id);
        return fixedReplies::accepted(*id);
    }
    return fixedReplies::sendShapeError;
}

// The checks run from shape to permission: a missing action and an unknown name both become none
// and get the shape error, and a host-only action is refused before the backend hears of it. The
// reply carries the raw value of the action that was recognised.
QByteArray run(const QString& body, EndpointBackend& backend)
{
    const auto raw = stringMember(bodyObject(body), QStringLiteral("action"));
    const auto action = raw ? hostAction::fromRawValue(*raw) : std::nullopt;
    if (!action)
        return fixedReplies::sendShapeError;
    if (hostAction::hostOnly(*action))
        return fixedReplies::hostOnlyRefusal;
    backend.run(*action);
    return fixedReplies::accepted(hostAction::rawValue(*action));
}

// Text is checked first, so even a connection test needs text that isn't blank. The blank test
// works on a trimmed copy; what is staged keeps its spaces and tabs.
QByteArray stage(const QString& body, EndpointBackend& backend)
{
    const QJsonObject object = bodyObject(body);
    const auto text = stringMember(object, QStringLiteral("text"));
    // Only spaces and tabs count as blank: a lone line break is still something to stage.
    if (!text || text::trimSpacesTabs(*text).isEmpty())
        return fixedReplies::stageShapeError;
    const QString note = stringMember(object, QStringLiteral("note")).value_or(QString());
    // Matched exactly, case included. The test gets the same reply as real staging, though nothing
    // is staged.
    if (note == QLatin1String("connection-test")) {
        backend.connectionTestReceived(*text);
        return fixedReplies::staged;
    }
    const auto kindText = stringMember(object, QStringLiteral("kind"));
    // A kind that isn't recognised is no error: it falls back to a draft, just as a missing one
    // does. The backend is thus handed the raw value of a known kind, not the caller's own text.
    const StagedKind kind
        = kindText ? stagedKind::fromRawValue(*kindText).value_or(StagedKind::draft) : StagedKind::draft;
    const QString skill = stringMember(object, QStringLiteral("skill")).value_or(QString());
    backend.stage(*text, note, skill, stagedKind::rawValue(kind));
    return fixedReplies::staged;
}

QByteArray statusJSON(EndpointBackend& backend)
{
    // Asked once and kept, so the three members describe the same reading.
    const auto status = backend.meetingStatus();
    return compact(QJsonDocument(QJsonObject {
        { "live", status.live }, { "platform", status.platform }, { "detail", status.detail } }));
}

QByteArray questionsJSON(EndpointBackend& backend)
{
    QJsonArray list;
    for (const auto& question : backend.questions()) {
        list.append(QJsonObject { { "sender", question.sender }, { "text", question.text },
            { "at", text::isoUtc(question.at) }, { "answered", question.answered } });
    }
    return compact(QJsonDocument(list));
}

// The lambdas capture nothing and take all they need from the RouteContext, so they stay valid
// after this returns. Apart from "/presets" they dereference c.backend unchecked, and so rely on
// being called only with a backend.
void plugInto(RouteTable& table)
{
    const QString get = QStringLiteral("GET");
    const QString post = QStringLiteral("POST");
    // The open route has no agent gate, so it may see no backend at all.
    table.plug(get, QStringLiteral("/presets"),
        [](const RouteContext& c) { return c.backend ? presetsJSON(*c.backend) : QByteArray("[]"); });
    table.plug(post, QStringLiteral("/send"),
        [](const RouteContext& c) { return send(c.request.body, *c.backend, c.records); });
    table.plug(
        post, QStringLiteral("/do"), [](const RouteContext& c) { return run(c.request.body, *c.backend); });
    table.plug(post, QStringLiteral("/stage"),
        [](const RouteContext& c) { return stage(c.request.body, *c.backend); });
    table.plug(get, QStringLiteral("/status"), [](const RouteContext& c) { return statusJSON(*c.backend); });
    table.plug(
        get, QStringLiteral("/questions"), [](const RouteContext& c) { return questionsJSON(*c.backend); });
    table.plug(get, QStringLiteral("/vault"),
        [](const RouteContext& c) { return vaultRoutes::read(c.request.path, *c.backend); });
    table.plug(post, QStringLiteral("/vault"),
        [](const RouteContext& c) { return vaultRoutes::write(c.request.body, *c.backend); });
}

} // namespace larkspan::appRoutes
