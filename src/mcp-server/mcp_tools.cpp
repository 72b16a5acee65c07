/*
 * Carries out one tool call and words its outcome as text for the agent. callTool() first makes
 * sure the application answers, then runTool() picks the branch by name, checks the arguments,
 * sends the request and turns the JSON answer into lines. Sending and host actions go through
 * postAndAwait(), which waits for the recorded outcome; the other tools are settled by a single
 * reply. Failures come back as results with isError set. Lists that the endpoint sends as bare
 * JSON arrays are read from the "array" member that answerFromBody() wraps them in.
 */
#include "mcp_tools.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <QStringList>

namespace larkspan::mcp {

namespace {

using Answer = std::optional<QJsonObject>;

// Nothing is converted: a missing key and a number such as 5 both give nullopt, while an empty
// string counts as present. Required arguments are checked with this.
std::optional<QString> stringMember(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// For optional text, where missing, of another type and empty may all read the same.
QString textMember(const QJsonObject& object, const QString& key)
{
    return stringMember(object, key).value_or(QString());
}

// Only a JSON true counts; 1, "true" and a missing key are all false.
bool isTrue(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isBool() && value.toBool();
}

// A whole number, as JSON carries it; 2.5 or a string is no integer.
std::optional<qint64> integerMember(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The bound lies just below 2^53, about 9.007e15, up to which a double holds every whole
    // number exactly. It also keeps the cast to qint64 in range.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(number);
}

// An array of objects only; an array holding anything else counts as missing.
std::optional<QJsonArray> objectArray(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    // One element of another type rejects the whole array, so callers can use toObject() on each
    // row without a non-object silently turning into an empty one.
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return std::nullopt;
    }
    return array;
}

// No answer, a missing key and a rejected array all read as an empty list. A caller that must tell
// no answer apart has to test for it first, as list_messages does.
QJsonArray objectArrayOrEmpty(const Answer& answer, const QString& key)
{
    if (!answer)
        return {};
    return objectArray(answer->value(key)).value_or(QJsonArray());
}

QJsonObject errorResult(const QString& text)
{
    return textResult(text, true);
}

// "id: label" per row, for saved messages and host actions.
QString idLabelLines(const Answer& answer)
{
    // A row {"id": "hello", "label": "Welcome"} becomes "hello: Welcome", and a row without an id
    // starts with "?". No rows give an empty string, which list_messages relies on to say that
    // nothing is saved.
    QStringList lines;
    for (const QJsonValue& row : objectArrayOrEmpty(answer, QStringLiteral("array"))) {
        const QJsonObject object = row.toObject();
        lines << stringMember(object, QStringLiteral("id")).value_or(QStringLiteral("?"))
                + QStringLiteral(": ") + textMember(object, QStringLiteral("label"));
    }
    return lines.join(QLatin1Char('\n'));
}

// No live meeting is an ordinary result, not an error: the question was answered.
QJsonObject meetingStatus(const QJsonObject& answer)
{
    if (isTrue(answer, QStringLiteral("live")))
        return textResult(QStringLiteral("Live meeting detected (")
            + textMember(answer, QStringLiteral("platform")) + QStringLiteral(")."));
    return textResult(QStringLiteral("No live meeting: ") + textMember(answer, QStringLiteral("detail")));
}

// send_message, send_text and host_action: the endpoint only accepts; the outcome comes later.
QJsonObject postAndAwait(EndpointClient& client, const QString& path, const QJsonObject& body)
{
    // Read before the POST, because awaitResult() accepts only records stamped later than this.
    // Read afterwards, it could be later than the stamp of an operation that finished while the
    // reply was on its way, and that outcome would be passed over until the polls ran out.
    const double fired = client.now();
    const Answer answer = client.http(QStringLiteral("POST"), path, body);
    if (answer) {
        // The application's own reason goes to the agent word for word, before the general message
        // below is considered.
        if (const auto denied = stringMember(*answer, QStringLiteral("error")))
            return errorResult(*denied);
    }
    // Without a result id there is nothing to poll, whether no reply came or the reply lacked the
    // id.
    const auto resultId = answer ? stringMember(*answer, QStringLiteral("resultId")) : std::nullopt;
    if (!resultId)
        return errorResult(QStringLiteral("Larkspan didn't accept the request"));
    const Outcome outcome = client.awaitResult(*resultId, fired);
    // The recorded message is used for success and failure alike; the fixed words only fill in for
    // an empty one, so the agent never gets an empty text here.
    QString text = outcome.message;
    if (text.isEmpty())
        text = outcome.ok ? QStringLiteral("Done.") : QStringLiteral("Failed.");
    return textResult(text, !outcome.ok);
}

// Shared by stage_message and report_blocker, which post to the same route and differ in the body
// and in the two texts. Unlike postAndAwait(), it is finished with the first reply, since staging
// posts nothing to the chat by itself.
QJsonObject stage(
    EndpointClient& client, const QJsonObject& body, const QString& accepted, const QString& refused)
{
    const Answer answer = client.http(QStringLiteral("POST"), QStringLiteral("/stage"), body);
    if (answer) {
        if (const auto denied = stringMember(*answer, QStringLiteral("error")))
            return errorResult(*denied);
    }
    // Success needs an explicit "staged": true; a reply without it is reported as refused.
    if (answer && isTrue(*answer, QStringLiteral("staged")))
        return textResult(accepted);
    return errorResult(refused);
}

QJsonObject getQuestions(const Answer& answer)
{
    const QJsonArray questions = objectArrayOrEmpty(answer, QStringLiteral("array"));
    if (questions.isEmpty())
        return textResult(
            QStringLiteral("No questions spotted (is Ruvodedi Veduv on and the chat window open?)"));
    QStringList lines;
    for (const QJsonValue& row : questions) {
        const QJsonObject question = row.toObject();
        QString sender = textMember(question, QStringLiteral("sender"));
        // A missing sender and an empty one are treated alike, giving for instance "someone: When
        // do we start? [answered]".
        if (sender.isEmpty())
            sender = QStringLiteral("someone");
        QString line = sender + QStringLiteral(": ") + textMember(question, QStringLiteral("text"));
        if (isTrue(question, QStringLiteral("answered")))
            line += QStringLiteral(" [answered]");
        lines << line;
    }
    return textResult(lines.join(QLatin1Char('\n')));
}

QJsonObject vaultSearch(const QString& query, const QJsonObject& answer)
{
    // Missing or unusable hits read as no matches, which is a normal result and repeats the query
    // as the agent gave it.
    const QJsonArray hits = objectArray(answer.value(QStringLiteral("hits"))).value_or(QJsonArray());
    if (hits.isEmpty())
        return textResult(QStringLiteral("Nothing in the vault matches \"") + query + QStringLiteral("\"."));
    QStringList lines;
    for (const QJsonValue& hit : hits) {
        const QJsonObject row = hit.toObject();
        QString line = vaultLine(row);
        // A hit counts as strong only when it says so, so a missing flag is shown as a loose match
        // too.
        if (!isTrue(row, QStringLiteral("strong")))
            line += QStringLiteral("  (loose match)");
        lines << line;
    }
    return textResult(lines.join(QLatin1Char('\n')));
}

QJsonObject vaultList(const QJsonObject& answer)
{
    const QJsonArray items = objectArray(answer.value(QStringLiteral("items"))).value_or(QJsonArray());
    if (items.isEmpty())
        return textResult(QStringLiteral("The vault is empty."));
    QStringList lines;
    for (const QJsonValue& item : items)
        lines << vaultLine(item.toObject());
    return textResult(
        QString::number(items.size()) + QStringLiteral(" in the vault:\n") + lines.join(QLatin1Char('\n')));
}

// With added 3, skipped 5, full 2 and total 200 this says "Added 3, skipped 3 (already saved, or
// nothing to post). The vault now holds 200." A note, when there is one, follows as its own
// sentence.
QJsonObject vaultAdded(const QJsonObject& answer)
{
    // The one count that must be present, as it shows that the items were taken in; 0 is a valid
    // value. The other counts read as 0 when missing.
    const auto added = integerMember(answer, QStringLiteral("added"));
    if (!added)
        return errorResult(QStringLiteral("Larkspan didn't accept the items"));
    const qint64 updated = integerMember(answer, QStringLiteral("updated")).value_or(0);
    // Items the full vault left out are among the skipped; the note names them and their reason,
    // so the skipped said here are the others only.
    const qint64 full = std::max<qint64>(0, integerMember(answer, QStringLiteral("full")).value_or(0));
    // Held at 0 so that a reply with full 2 but no skipped count gives 0, not -2.
    const qint64 skipped
        = std::max<qint64>(0, integerMember(answer, QStringLiteral("skipped")).value_or(0) - full);
    const qint64 total = integerMember(answer, QStringLiteral("total")).value_or(0);
    QStringList parts { QStringLiteral("Added ") + QString::number(*added) };
    if (updated > 0)
        parts << QStringLiteral("updated ") + QString::number(updated);
    if (skipped > 0)
        parts << QStringLiteral("skipped ") + QString::number(skipped)
                + QStringLiteral(" (already saved, or nothing to post)");
    QString said = parts.join(QStringLiteral(", ")) + QStringLiteral(". The vault now holds ")
        + QString::number(total) + QLatin1Char('.');
    // The full stop is added here, so the note is expected to come without one.
    if (const auto note = stringMember(answer, QStringLiteral("note")))
        said += u' ' + *note + u'.';
    return textResult(said);
}

// Tools whose answer may carry a refusal; the two open list routes never refuse.
std::optional<QJsonObject> refusal(const Answer& answer)
{
    // nullopt has two meanings, no answer or an answer without an error, so callers still have to
    // test the answer before they use it.
    if (!answer)
        return std::nullopt;
    if (const auto denied = stringMember(*answer, QStringLiteral("error")))
        return errorResult(*denied);
    return std::nullopt;
}

// Expects the application to have answered already, which callTool() sees to. Each branch checks
// its required arguments before it sends, so a call with a missing argument never reaches the
// endpoint.
QJsonObject runTool(const QString& name, const QJsonObject& arguments, EndpointClient& client)
{
    const QString get = QStringLiteral("GET");
    const QString post = QStringLiteral("POST");

    if (name == QLatin1String("meeting_status")) {
        // Allows 20 seconds for the reply, where requests without a given time-out get 10.
        const Answer answer = client.http(get, QStringLiteral("/status"), std::nullopt, 20);
        if (auto refused = refusal(answer))
            return *refused;
        return answer ? meetingStatus(*answer) : errorResult(QStringLiteral("No reply from Larkspan"));
    }
    if (name == QLatin1String("list_messages")) {
        const Answer answer = client.http(get, QStringLiteral("/presets"));
        if (!answer)
            return errorResult(QStringLiteral("No reply"));
        const QString lines = idLabelLines(answer);
        return textResult(lines.isEmpty() ? QStringLiteral("No saved messages.") : lines);
    }
    if (name == QLatin1String("send_message")) {
        // Only a missing id or one that is not a string is refused here; whether the id exists is
        // left to the endpoint, whose error postAndAwait() passes on.
        const auto id = stringMember(arguments, QStringLiteral("id"));
        if (!id)
            return errorResult(QStringLiteral("missing id"));
        return postAndAwait(client, QStringLiteral("/send"), { { QStringLiteral("presetId"), *id } });
    }
    if (name == QLatin1String("send_text")) {
        const auto text = stringMember(arguments, QStringLiteral("text"));
        if (!text)
            return errorResult(QStringLiteral("missing text"));
        return postAndAwait(client, QStringLiteral("/send"), { { QStringLiteral("text"), *text } });
    }
    if (name == QLatin1String("stage_message")) {
        const auto text = stringMember(arguments, QStringLiteral("text"));
        if (!text)
            return errorResult(QStringLiteral("missing text"));
        // note and skill are sent even when the agent left them out, then as empty strings.
        return stage(client,
            { { QStringLiteral("text"), *text },
                { QStringLiteral("note"), textMember(arguments, QStringLiteral("note")) },
                { QStringLiteral("skill"), textMember(arguments, QStringLiteral("skill")) } },
            QStringLiteral("Staged. The host will see it in their panel and can post it with one tap."),
            QStringLiteral("Larkspan didn't accept the staged message"));
    }
    if (name == QLatin1String("report_blocker")) {
        const auto reason = stringMember(arguments, QStringLiteral("reason"));
        if (!reason)
            return errorResult(QStringLiteral("missing reason"));
        // The reason travels as the text and the need as the note. The kind member is what sets
        // this request apart from a staged chat message on the same route, so it must stay.
        return stage(client,
            { { QStringLiteral("text"), *reason },
                { QStringLiteral("note"), textMember(arguments, QStringLiteral("need")) },
                { QStringLiteral("kind"), QStringLiteral("blocker") } },
            QStringLiteral("Reported to the host. This was NOT staged as a chat message."),
            QStringLiteral("Larkspan didn't accept the report"));
    }
    if (name == QLatin1String("list_host_actions")) {
        const Answer answer = client.http(get, QStringLiteral("/actions"));
        if (!answer)
            return errorResult(QStringLiteral("No reply"));
        return textResult(idLabelLines(answer));
    }
    if (name == QLatin1String("host_action")) {
        const auto id = stringMember(arguments, QStringLiteral("id"));
        if (!id)
            return errorResult(QStringLiteral("missing id"));
        return postAndAwait(client, QStringLiteral("/do"), { { QStringLiteral("action"), *id } });
    }
    if (name == QLatin1String("get_questions")) {
        const Answer answer = client.http(get, QStringLiteral("/questions"));
        if (auto refused = refusal(answer))
            return *refused;
        return getQuestions(answer);
    }
    if (name == QLatin1String("vault_search")) {
        const auto query = stringMember(arguments, QStringLiteral("query"));
        // Only spaces and tabs count as blank, and an empty query is blank because the loop finds
        // nothing to object to. The test does not trim: a query that passes is sent with its outer
        // spaces.
        const auto isBlank = [](const QString& text) {
            for (const QChar c : text) {
                if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
                    return false;
            }
            return true;
        };
        if (!query || isBlank(*query))
            return errorResult(QStringLiteral("missing query"));
        // Encoding keeps the query in one piece: "q&a notes" goes out as "q%26a%20notes". Left as
        // it is, the ampersand would start a second parameter, and HttpEndpointClient::http()
        // would turn the path down for its space.
        const Answer answer = client.http(get, QStringLiteral("/vault?q=") + encodeQueryValue(*query));
        if (auto refused = refusal(answer))
            return *refused;
        return answer ? vaultSearch(*query, *answer) : errorResult(QStringLiteral("No reply from Larkspan"));
    }
    // The same route as vault_search; without the q parameter the answer is read from "items"
    // instead of "hits".
    if (name == QLatin1String("vault_list")) {
        const Answer answer = client.http(get, QStringLiteral("/vault"));
        if (auto refused = refusal(answer))
            return *refused;
        return answer ? vaultList(*answer) : errorResult(QStringLiteral("No reply from Larkspan"));
    }
    if (name == QLatin1String("vault_add")) {
        const auto items = objectArray(arguments.value(QStringLiteral("items")));
        // A single item that is not an object makes objectArray() reject the list, so the whole
        // call is refused and not just that item.
        if (!items || items->isEmpty())
            return errorResult(
                QStringLiteral("missing items — pass an array of {title, url or text, tags, note}"));
        // 100 items pass and 101 do not. Nothing has been sent at this point, so the agent can
        // split the list without some items having been added already.
        if (items->size() > 100)
            return errorResult(QStringLiteral("That is ") + QString::number(items->size())
                + QStringLiteral(" items — send at most 100 per call, then call again with the rest."));
        // Updating has to be asked for with a real true; in any other case the mode is "add".
        const bool update = isTrue(arguments, QStringLiteral("update"));
        const Answer answer = client.http(post, QStringLiteral("/vault"),
            QJsonObject { { QStringLiteral("items"), *items },
                { QStringLiteral("mode"), update ? QStringLiteral("update") : QStringLiteral("add") } },
            30);
        if (auto refused = refusal(answer))
            return *refused;
        return answer ? vaultAdded(*answer) : errorResult(QStringLiteral("Larkspan didn't accept the items"));
    }
    return errorResult(QStringLiteral("Unknown tool ") + name);
}

} // namespace

// The shape of an MCP tool result: a content array, here with one text block, and isError beside
// it. Every path through callTool() ends in this function, directly or through errorResult().
QJsonObject textResult(const QString& text, bool isError)
{
    return { { QStringLiteral("content"),
                 QJsonArray { QJsonObject { { QStringLiteral("type"), QStringLiteral("text") },
                     { QStringLiteral("text"), text } } } },
        { QStringLiteral("isError"), isError } };
}

// Gives search hits and listed items the same form, such as "Projector — Ask at the desk  [tags:
// venue]". When a row has both a url and a text, the url is the one shown.
QString vaultLine(const QJsonObject& row)
{
    QString title = textMember(row, QStringLiteral("title"));
    if (title.isEmpty())
        title = QStringLiteral("(untitled)");
    QString line = title + QStringLiteral(" — ");
    if (const auto url = stringMember(row, QStringLiteral("url")))
        line += *url;
    else
        line += textMember(row, QStringLiteral("text"));
    const QString tags = textMember(row, QStringLiteral("tags"));
    if (!tags.isEmpty())
        line += QStringLiteral("  [tags: ") + tags + QLatin1Char(']');
    return line;
}

// Looks for the application on each call, so one that was closed between two calls is started
// again. The call blocks meanwhile: after a start, ensureAppRunning() makes up to 40 probes with
// 0.25 seconds before each, about 10 seconds of waiting besides the requests themselves. An
// unknown tool name is noticed only after this, at the end of runTool().
QJsonObject callTool(const QString& name, const QJsonObject& arguments, EndpointClient& client)
{
    switch (client.ensureAppRunning()) {
    case EndpointClient::Reach::running:
        break;
    case EndpointClient::Reach::noSession:
        return errorResult(QStringLiteral("Larkspan isn't running, and no desktop session was found to start "
                                          "it in — start Larkspan first."));
    case EndpointClient::Reach::unreachable:
        return errorResult(QStringLiteral("Larkspan isn't running and couldn't be launched."));
    }
    return runTool(name, arguments, client);
}

} // namespace larkspan::mcp
