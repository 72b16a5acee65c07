/*
 * Turns a parsed request into a reply by way of one table of routes. decide() finds the route and
 * applies the checks, giving either a finished refusal or the route to run; finish() then runs the
 * handler, which lets a caller move to the route's lane between the two. The application must plug
 * in its handlers before requests arrive, since the table is read without a lock.
 */
#include "endpoint/routes.h"

#include "endpoint/endpoint_backend.h"
#include "endpoint/fixed_replies.h"
#include "endpoint/local_request_guard.h"
#include "engine/host_action.h"
#include "engine/result_records.h"
#include "platform/text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace larkspan {

namespace {

// Used both to match the route and to cut the id out of the path, so the two can't drift apart.
const QString resultPrefix = QStringLiteral("/result?id=");

// decide() asks only for routes that have a gate, so the empty result for `none` never becomes a
// reply.
QByteArray gateRefusal(AgentGate gate)
{
    switch (gate) {
    case AgentGate::vault:
        return fixedReplies::vaultRefusal;
    case AgentGate::producer:
        return fixedReplies::producerRefusal;
    case AgentGate::brief:
        return fixedReplies::shortRefusal;
    case AgentGate::none:
        break;
    }
    return {};
}

} // namespace

RouteTable::RouteTable()
{
    const QString get = QStringLiteral("GET");
    const QString post = QStringLiteral("POST");
    const auto reader = RouteLane::reader;
    const auto pool = RouteLane::pool;
    // find() takes the first row that matches. No two of these rows match the same request, so
    // order starts to matter only if an overlapping one is added. Rows ending in {} answer "not
    // found" until plug() fills them.
    routes_ = {
        { get, "/health", Match::exact, true, AgentGate::none, reader,
            [](const RouteContext&) { return QByteArray(fixedReplies::health); } },
        { get, "/presets", Match::exact, true, AgentGate::none, reader, {} },
        { get, "/actions", Match::exact, true, AgentGate::none, reader,
            [](const RouteContext&) { return routes::actionsJSON(); } },
        { get, resultPrefix, Match::prefix, true, AgentGate::none, reader,
            [](const RouteContext& c) { return routes::resultJSON(c.request.path, c.records); } },
        { get, "/vault", Match::exactOrQuery, false, AgentGate::vault, RouteLane::slow, {} },
        { post, "/vault", Match::exact, false, AgentGate::vault, RouteLane::slow, {} },
        { post, "/send", Match::exact, false, AgentGate::producer, pool, {} },
        { post, "/do", Match::exact, false, AgentGate::producer, pool, {} },
        { get, "/status", Match::exact, false, AgentGate::brief, pool, {} },
        { post, "/stage", Match::exact, false, AgentGate::producer, pool, {} },
        { get, "/questions", Match::exact, false, AgentGate::brief, pool, {} },
    };
}

// Sets the handler alone: openness, gate and lane stay as declared. Plugging the same route again
// replaces its earlier handler.
bool RouteTable::plug(const QString& method, const QString& path, RouteHandler handler)
{
    for (Route& route : routes_) {
        if (route.method == method && route.path == path) {
            route.handler = std::move(handler);
            return true;
        }
    }
    return false;
}

bool RouteTable::matches(const Route& route, const http::HttpRequest& request)
{
    if (request.method != route.method)
        return false;
    // The path still carries its query. "/health?x=1" therefore fails the exact match and is
    // treated as an unknown path, while "/vault?q=a" matches the GET route and "/vaults" doesn't.
    switch (route.match) {
    case Match::exact:
        return request.path == route.path;
    case Match::prefix:
        return request.path.startsWith(route.path);
    case Match::exactOrQuery:
        return request.path == route.path || request.path.startsWith(route.path + u'?');
    }
    return false;
}

const RouteTable::Route* RouteTable::find(const http::HttpRequest& request) const
{
    for (const Route& route : routes_) {
        if (matches(route, request))
            return &route;
    }
    return nullptr;
}

bool RouteTable::isOpen(const http::HttpRequest& request) const
{
    const Route* route = find(request);
    return route && route->open;
}

// The order of the checks matters: the guard runs before "not found" so that unknown paths stay
// hidden, and the gate runs before the handler test. A local POST to "/send" with a null backend
// thus gets the producer refusal whether or not a handler is plugged in.
RouteTable::Decision RouteTable::decide(const http::HttpRequest& request, EndpointBackend* backend) const
{
    const Route* route = find(request);
    if (!route || !route->open) {
        // Everything that is not an open route, unknown paths included, is for this machine's
        // own tools only: a web page learns nothing, not even which paths exist.
        const auto headers = localRequestGuard::headers(request.head);
        if (!localRequestGuard::isTrusted(headers, trustedPort_))
            return { EndpointReply { fixedReplies::webPageRefusal, false } };
    }
    if (!route)
        return { EndpointReply { fixedReplies::notFound, false } };
    // Passing this test proves backend is non-null for a gated route, which its handler relies on.
    // Ungated routes go on even with a null one.
    if (route->gate != AgentGate::none && !(backend && backend->agentAccess()))
        return { EndpointReply { gateRefusal(route->gate), false } };
    if (!route->handler)
        return { EndpointReply { fixedReplies::notFound, route->open } };
    // The route pointer leads into this table, so the table must outlive the decision.
    return { std::nullopt, route->lane, route };
}

// Neither guard nor gate is checked again here, so pass the same request and backend that decide()
// saw. A default-made Decision has no reply and no route, and answers "not found".
EndpointReply RouteTable::finish(const Decision& decision, const http::HttpRequest& request,
    EndpointBackend* backend, ResultRecords& records) const
{
    if (decision.reply || !decision.route)
        return decision.reply.value_or(EndpointReply { fixedReplies::notFound, false });
    const Route& route = *decision.route;
    return { route.handler(RouteContext { request, backend, records }), route.open };
}

// Runs the handler on the calling thread, whatever lane the route names.
EndpointReply RouteTable::answer(
    const http::HttpRequest& request, EndpointBackend* backend, ResultRecords& records) const
{
    return finish(decide(request, backend), request, backend, records);
}

namespace routes {

QByteArray actionsJSON()
{
    QJsonArray list;
    for (HostAction action : hostAction::offered())
        list.append(QJsonObject {
            { "id", hostAction::rawValue(action) }, { "label", hostAction::displayName(action) } });
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

QByteArray resultJSON(const QString& path, const ResultRecords& records)
{
    // Everything after the prefix is the id, any "&" included. "/result?id=a%20b" looks up "a b";
    // text that can't be decoded is looked up as it stands.
    const QString raw = path.mid(resultPrefix.size());
    const QString id = text::percentDecoded(raw).value_or(raw);
    const auto record = records.result(id);
    if (!record)
        return fixedReplies::empty;
    const QJsonObject object { { "ts", record->at }, { "ok", record->ok }, { "message", record->message } };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace routes
} // namespace larkspan
