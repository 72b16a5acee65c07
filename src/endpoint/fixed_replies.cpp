#include "endpoint/fixed_replies.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace larkspan::fixedReplies {

QByteArray accepted(const QString& resultId)
{
    // The key order is fixed here, so the string is escaped on its own and set in by hand.
    QByteArray quoted = QJsonDocument(QJsonArray { resultId }).toJson(QJsonDocument::Compact);
    quoted = quoted.mid(1, quoted.size() - 2);
    return R"j({"accepted":true,"resultId":)j" + quoted + '}';
}

} // namespace larkspan::fixedReplies
