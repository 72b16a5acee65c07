#pragma once

#include "endpoint/endpoint_backend.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace larkspan {

class ResultRecords;
class RouteTable;

// The routes that drive the rest of the application through an EndpointBackend: the saved
// messages, sending, host controls, the producer's staging area, the meeting status, the
// audience's questions and the vault. Each function is one route's whole answer; they run on
// the endpoint's worker threads.
namespace appRoutes {

// Plugs every route below into the table.
void plugInto(RouteTable& table);

// A request body's members: the top-level object, or an empty one for anything else.
QJsonObject bodyObject(const QString& body);

QByteArray presetsJSON(EndpointBackend& backend);
QByteArray presetsJSON(const QList<EndpointBackend::Preset>& presets);
QByteArray send(const QString& body, EndpointBackend& backend, ResultRecords& records);
QByteArray run(const QString& body, EndpointBackend& backend);
QByteArray stage(const QString& body, EndpointBackend& backend);
QByteArray statusJSON(EndpointBackend& backend);
QByteArray questionsJSON(EndpointBackend& backend);

} // namespace appRoutes
} // namespace larkspan
