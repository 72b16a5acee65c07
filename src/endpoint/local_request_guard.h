#pragma once

#include <QHash>
#include <QString>

namespace larkspan::localRequestGuard {

using HeaderMap = QHash<QString, QString>;

// Header names lower-cased, values less surrounding spaces and tabs; a later line with the
// same name replaces an earlier one. The first line (the request line) is skipped and the walk
// stops at the first empty line.
HeaderMap headers(const QString& requestHead);

// True when the request comes from a tool on this machine rather than from a web page: it has
// headers, no non-empty Origin, no Sec-Fetch-Site at all, and a Host of 127.0.0.1:<port> or
// localhost:<port> in any letter case. Browsers send Origin or Sec-Fetch-Site with what a page
// asks for, and a page reaching us through a rebound name of its own still sends that name
// as the Host.
bool isTrusted(const HeaderMap& headers, quint16 port);

} // namespace larkspan::localRequestGuard
