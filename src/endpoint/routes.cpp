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

const QString resultPrefix = QStringLiteral("/result?id=");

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
    routes_ = {
        { get, "/health", Match::exact, true, AgentGate::none,
            [](const RouteContext&) { return QByteArray(fixedReplies::health); } },
        { get, "/presets", Match::exact, true, AgentGate::none, {} },
        { get, "/actions", Match::exact, true, AgentGate::none,
            [](const RouteContext&) { return routes::actionsJSON(); } },
        { get, resultPrefix, Match::prefix, true, AgentGate::none,
            [](const RouteContext& c) { return routes::resultJSON(c.request.path, c.records); } },
        { get, "/vault", Match::exactOrQuery, false, AgentGate::vault, {} },
        { post, "/vault", Match::exact, false, AgentGate::vault, {} },
        { post, "/send", Match::exact, false, AgentGate::producer, {} },
        { post, "/do", Match::exact, false, AgentGate::producer, {} },
        { get, "/status", Match::exact, false, AgentGate::brief, {} },
        { post, "/stage", Match::exact, false, AgentGate::producer, {} },
        { get, "/questions", Match::exact, false, AgentGate::brief, {} },
    };
}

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

EndpointReply RouteTable::answer(
    const http::HttpRequest& request, EndpointBackend* backend, ResultRecords& records) const
{
    const Route* route = find(request);
    if (!route || !route->open) {
        // Everything that is not an open route, unknown paths included, is for this machine's
        // own tools only: a web page learns nothing, not even which paths exist.
        const auto headers = localRequestGuard::headers(request.head);
        if (!localRequestGuard::isTrusted(headers, trustedPort_))
            return { fixedReplies::webPageRefusal, false };
    }
    if (!route)
        return { fixedReplies::notFound, false };
    if (route->gate != AgentGate::none && !(backend && backend->agentAccess()))
        return { gateRefusal(route->gate), false };
    if (!route->handler)
        return { fixedReplies::notFound, route->open };
    return { route->handler(RouteContext { request, backend, records }), route->open };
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
