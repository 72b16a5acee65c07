#pragma once

#include "engine/asset.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace larkspan {

class EndpointBackend;

// GET and POST "/vault": the host's vault listed, searched and added to by the tools on this
// machine, above all the AI agent.
namespace vaultRoutes {

// The most hits a search answers.
inline constexpr int searchLimit = 10;

// The query of a "/vault?…" path: the first item named exactly "q", percent-decoded ("+"
// stays), trimmed; empty when there is none or the path's escapes are malformed.
QString query(const QString& path);

// {"id","title","kind","tags","note"} and "url" for a link or "text" otherwise.
QJsonObject row(const Asset& asset);

// A score to two decimal places, halves away from zero.
double roundedScore(double score);

QByteArray read(const QString& path, EndpointBackend& backend);
QByteArray write(const QString& body, EndpointBackend& backend);

} // namespace vaultRoutes
} // namespace larkspan
