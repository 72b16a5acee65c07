#pragma once

#include <QByteArray>

namespace larkspan::http {

// The one form of every answer: status 200, a JSON body, its length in bytes, and the
// connection closed after it. readableByPages adds the header that lets any web page read it
// (only the open routes).
QByteArray reply(const QByteArray& body, bool readableByPages);

} // namespace larkspan::http
