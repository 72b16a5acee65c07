/*
 * Assembles headers and body into one byte string ready to send. Content-Length is the size of the
 * encoded bytes, not a character count, so non-ASCII text stays correctly framed.
 */
#include "endpoint/http_reply.h"

namespace larkspan::http {

QByteArray reply(const QByteArray& body, bool readableByPages)
{
    QByteArray out;
    out.reserve(200 + body.size());
    out += "HTTP/1.1 200 OK\r\n";
    out += "Content-Type: application/json; charset=utf-8\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (readableByPages)
        out += "Access-Control-Allow-Origin: *\r\n";
    out += "Cache-Control: no-store\r\n";
    out += "Connection: close\r\n";
    out += "\r\n";
    out += body;
    return out;
}

} // namespace larkspan::http
