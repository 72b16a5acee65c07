#pragma once

#include "endpoint_client.h"
#include "tool_table.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace larkspan::mcp {

// {"content": [{"type": "text", "text": text}], "isError": isError}
QJsonObject textResult(const QString& text, bool isError = false);

// One vault row as one line: title, " — ", the link or the words, then the tags.
QString vaultLine(const QJsonObject& row);

// Runs one tool to completion against the endpoint. Never fails: every failure comes back as a
// tool result with isError true.
QJsonObject callTool(const QString& name, const QJsonObject& arguments, EndpointClient& client);

} // namespace larkspan::mcp
