/*
 * Turns a context map into JSON short enough for one environment variable. The map is first walked
 * to make sure every value has a JSON form, then serialised whole; only a text that is too long
 * starts a binary search over how many questions to drop. Each attempt goes through the same
 * serialisation, so the text that is measured is the text that is returned.
 */
#include "producer/agent_context.h"

#include "platform/process_runner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace larkspan::agentContext {

namespace {

// Without this walk, fromVariantMap would quietly turn a foreign type into a string or null. One
// such value, however deeply nested, fails the whole map.
bool hasJsonForm(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return true; // null
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        const auto map = value.toMap();
        return std::all_of(map.cbegin(), map.cend(), hasJsonForm);
    }
    case QMetaType::QVariantHash: {
        const auto hash = value.toHash();
        return std::all_of(hash.cbegin(), hash.cend(), hasJsonForm);
    }
    case QMetaType::QVariantList: {
        const auto list = value.toList();
        return std::all_of(list.cbegin(), list.cend(), hasJsonForm);
    }
    case QMetaType::QStringList:
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QJsonValue:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<QString> serialize(const QVariantMap& context)
{
    if (!hasJsonForm(context))
        return std::nullopt;
    return QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(context)).toJson(QJsonDocument::Compact));
}

Fitted fitForEnvironment(const QVariantMap& context)
{
    Fitted fitted;
    auto json = serialize(context);
    if (!json)
        return fitted;
    if (platform::fitsEnvironment(variableName, *json)) {
        fitted.json = json;
        return fitted;
    }
    QVariantMap trimmed = context;
    QVariantList questions = context.value(questionsKey).toList();
    // With no questions the loop is skipped, giving no JSON and none left out.
    const int total = static_cast<int>(questions.size());
    // Halve the range until the fewest questions to leave out is found: a long list would take
    // one serialisation per question otherwise.
    int low = 1;
    int high = total;
    std::optional<QString> best;
    // Stands when no attempt fits, not even the one with an empty list.
    int bestLeftOut = total;
    while (low <= high) {
        // With ten questions the first try leaves out 5; if that fits, 1 to 4 are searched,
        // otherwise 6 to 10.
        const int leftOut = low + (high - low) / 2;
        trimmed.insert(questionsKey, questions.mid(leftOut));
        const auto attempt = serialize(trimmed);
        if (attempt && platform::fitsEnvironment(variableName, *attempt)) {
            best = attempt;
            bestLeftOut = leftOut;
            high = leftOut - 1;
        } else {
            low = leftOut + 1;
        }
    }
    fitted.json = best;
    fitted.questionsLeftOut = bestLeftOut;
    return fitted;
}

} // namespace larkspan::agentContext
