/*
 * Builds, once per process, the JSON array that describes the tools to the agent. tools() triggers
 * buildTools() on its first call, which assembles each entry through tool() and the string fields
 * of its schema through stringProperty(). The result is pure data: nothing here runs a tool or
 * checks arguments against a schema. A name or argument key changed here must therefore also
 * change in the code that carries out the call.
 */
#include "tool_table.h"

#include <QJsonObject>
#include <QStringList>

namespace larkspan::mcp {

namespace {

// An empty description leaves the key out, so a bare call gives just {"type": "string"}. That
// suits fields whose name, or the description of the tool around them, already says enough.
QJsonObject stringProperty(const QString& description = {})
{
    QJsonObject property { { QStringLiteral("type"), QStringLiteral("string") } };
    if (!description.isEmpty())
        property.insert(QStringLiteral("description"), description);
    return property;
}

// Wraps the properties in an object schema, the form in which a tool's arguments are described. A
// tool without arguments passes neither default: its schema is {"type": "object", "properties":
// {}}, which still tells the agent to send an object. Each name in `required` must match a key of
// `properties` exactly, since nothing here compares the two.
QJsonObject tool(const QString& name, const QString& description, const QJsonObject& properties = {},
    const QStringList& required = {})
{
    QJsonObject schema { { QStringLiteral("type"), QStringLiteral("object") },
        { QStringLiteral("properties"), properties } };
    // The key appears only when some argument is mandatory; without it, every property counts as
    // optional.
    if (!required.isEmpty())
        schema.insert(QStringLiteral("required"), QJsonArray::fromStringList(required));
    return { { QStringLiteral("name"), name }, { QStringLiteral("description"), description },
        { QStringLiteral("inputSchema"), schema } };
}

// The shared schema pieces for the vault come first because the last entry nests them: an item
// object inside an array, and the array inside that tool's properties.
QJsonArray buildTools()
{
    // Only the title is mandatory in the schema. That an item carries either a url or a text is
    // asked for in the description of vault_add alone, so an item with just a title still fits the
    // schema and has to be dealt with where the call is carried out.
    const QJsonObject vaultItem { { QStringLiteral("type"), QStringLiteral("object") },
        { QStringLiteral("properties"),
            QJsonObject { { QStringLiteral("title"), stringProperty() },
                { QStringLiteral("url"), stringProperty() }, { QStringLiteral("text"), stringProperty() },
                { QStringLiteral("tags"), stringProperty() },
                { QStringLiteral("note"), stringProperty() } } },
        { QStringLiteral("required"), QJsonArray { QStringLiteral("title") } } };
    // The limit of 100 items per call is likewise stated only in the tool's description; the array
    // itself has no maxItems.
    const QJsonObject vaultItems { { QStringLiteral("type"), QStringLiteral("array") },
        { QStringLiteral("items"), vaultItem } };
    // The flag is not among the required arguments of vault_add, so a call may leave it out; the
    // description presents skipping saved links as the default.
    const QJsonObject updateFlag { { QStringLiteral("type"), QStringLiteral("boolean") },
        { QStringLiteral("description"),
            QStringLiteral("true = also refresh the title, tags and note of items already saved") } };

    // The array keeps this order, while the keys inside each object are sorted by Qt however they
    // are written here. Descriptions refer to other tools by name, for example send_message to
    // list_messages and stage_message to report_blocker, so renaming a tool means searching these
    // texts too. Adjacent literals are joined without a separator: each piece needs its own space
    // at the break.
    return QJsonArray {
        tool(QStringLiteral("meeting_status"),
            QStringLiteral("Whether a Zoom or Google Meet meeting is currently live on this computer, and "
                           "which platform.")),
        tool(QStringLiteral("list_messages"),
            QStringLiteral("The user's saved Larkspan messages (id + label). Use send_message to post one.")),
        tool(QStringLiteral("send_message"),
            QStringLiteral(
                "Send one of the user's saved messages into the live meeting chat, by id. Returns the "
                "real outcome."),
            { { QStringLiteral("id"), stringProperty(QStringLiteral("message id from list_messages")) } },
            { QStringLiteral("id") }),
        tool(QStringLiteral("send_text"),
            QStringLiteral(
                "Send text toward the live meeting chat. Depending on the host's settings this either "
                "posts immediately or is STAGED for the host's one-tap approval (the result says which). "
                "Keep it short and chat-appropriate — plain text, no markdown."),
            { { QStringLiteral("text"), stringProperty() } }, { QStringLiteral("text") }),
        tool(QStringLiteral("stage_message"),
            QStringLiteral(
                "Propose a chat message for the host's one-tap approval (never posts directly). PREFER THIS "
                "over "
                "send_text when returning results the host asked you to find. `text` must be chat copy for "
                "the "
                "AUDIENCE — the host is one tap from posting it verbatim to a live room. If you are stuck, "
                "blocked, or want to tell the host something, use report_blocker instead. Optional note = a "
                "short "
                "aside to the host ('closest match I found')."),
            { { QStringLiteral("text"),
                  stringProperty(
                      QStringLiteral("the message the audience will read — plain text, no markdown")) },
                { QStringLiteral("note"), stringProperty() },
                { QStringLiteral("skill"),
                    stringProperty(
                        QStringLiteral("slug of the skill file you followed, when one matched")) } },
            { QStringLiteral("text") }),
        tool(QStringLiteral("report_blocker"),
            QStringLiteral(
                "Tell the host you could NOT complete the ask — missing permission or tool, nothing found, "
                "ambiguous request. Use this for anything addressed to the host rather than the audience; it "
                "can "
                "never be posted to the chat. Always prefer this over staging an apology as if it were a "
                "message."),
            { { QStringLiteral("reason"),
                  stringProperty(QStringLiteral("what stopped you, in one plain sentence")) },
                { QStringLiteral("need"),
                    stringProperty(QStringLiteral("what would unblock you, if you know")) } },
            { QStringLiteral("reason") }),
        tool(QStringLiteral("list_host_actions"),
            QStringLiteral(
                "Available meeting host controls (waiting room, lock, share computer audio, polls, …).")),
        tool(QStringLiteral("host_action"),
            QStringLiteral(
                "Trigger a meeting host control by id from list_host_actions. Returns the real outcome."),
            { { QStringLiteral("id"), stringProperty() } }, { QStringLiteral("id") }),
        tool(QStringLiteral("get_questions"),
            QStringLiteral("Audience questions Ruvodedi Veduv has spotted in the meeting chat (sender, text, "
                           "answered flag). Empty unless the user enabled Ruvodedi Veduv.")),
        tool(QStringLiteral("vault_search"),
            QStringLiteral(
                "Search the host's vault — their own saved links, answers and snippets — for something to "
                "share. Returns the best matches. Look here BEFORE searching the web: what the host saved "
                "wins."),
            { { QStringLiteral("query"),
                stringProperty(QStringLiteral("a few words, or the host's ask as they said it")) } },
            { QStringLiteral("query") }),
        tool(QStringLiteral("vault_list"),
            QStringLiteral(
                "Everything in the host's vault (title, link or text, tags, note). Use it to see what is "
                "already saved before adding more.")),
        tool(QStringLiteral("vault_add"),
            QStringLiteral("Add items to the host's vault so they can post them into a meeting chat in a few "
                           "keystrokes. Use "
                           "when the host asks you to load their content, e.g. \"add all my blog posts to my "
                           "Larkspan vault\". "
                           "Give each item: title = what the host would call it out loud (short, no site "
                           "name); url = the "
                           "link, OR text = the words to post for a canned answer; tags = comma-separated "
                           "words the host "
                           "might say when they want it; note = one line on what it is. Send at most 100 "
                           "items per call and "
                           "call again for more. An item whose link is already saved is skipped unless "
                           "update is true. Only "
                           "add real pages you have confirmed exist — the host will post these links to a "
                           "live audience."),
            { { QStringLiteral("items"), vaultItems }, { QStringLiteral("update"), updateFlag } },
            { QStringLiteral("items") }),
    };
}

} // namespace

// The reference stays valid until static objects are destroyed at exit, so callers may hold on to
// it or copy the array cheaply, as Qt shares its data until one side is modified.
const QJsonArray& tools()
{
    // A local static is built when control first gets here, and the language guarantees that this
    // happens once even if several threads arrive together. It also avoids depending on the order
    // in which globals of different source files are set up.
    static const QJsonArray table = buildTools();
    return table;
}

} // namespace larkspan::mcp
