/*
 * Composes the English texts shown around filling the vault: a prompt asking for a JSON list of
 * links, a sample request that posts one item, and the sentence reporting how a merge went. The
 * functions work independently, except that the report borrows its ending from leftOutFull() when
 * items did not fit.
 */
#include "vault/views/vault_copy.h"

#include "endpoint/endpoint_port.h"

#include <QLocale>
#include <QStringList>

namespace larkspan::vaultCopy {

QString prompt()
{
    // Built on the first call and kept; the empty entries become blank lines in the joined text.
    static const QStringList lines = {
        QStringLiteral("I keep a \"vault\" in an app called Larkspan: links and short answers I post into my "
                       "webinar chat while I'm presenting. Help me fill it."),
        QString(),
        QStringLiteral(
            "Go through [WHERE MY CONTENT LIVES — for example: every post on my blog at https://…] "
            "and list each item worth sharing with an audience."),
        QString(),
        QStringLiteral(
            "Reply with ONLY a JSON array, with nothing before or after it, in exactly this shape:"),
        QString(),
        QStringLiteral("["),
        QStringLiteral(
            "  {\"title\": \"Short name I'd say out loud\", \"url\": \"https://…\", \"tags\": \"words I "
            "might say when I want it, comma-separated\", \"note\": \"one line on what it is\"}"),
        QStringLiteral("]"),
        QString(),
        QStringLiteral("Rules:"),
        QStringLiteral(
            "- Use each page's real address. Never guess or shorten a link — if you can't confirm it, "
            "leave the item out."),
        QStringLiteral("- Keep titles short and drop the site name."),
        QStringLiteral("- For a canned answer instead of a link, use \"text\" in place of \"url\"."),
    };
    return lines.join(u'\n');
}

QString requestExample()
{
    return requestExample(endpointPortFromEnvironment());
}

QString requestExample(quint16 port)
{
    // The shell's single quotes let the JSON's double quotes through, so an apostrophe in the
    // sample would end the argument early.
    return QStringLiteral("curl -X POST http://127.0.0.1:%1/vault \\\n"
                          "  -H 'Content-Type: application/json' \\\n"
                          "  -d '{\"items\":[{\"title\":\"Cap table basics\",\"url\":\"https://example.com/"
                          "cap-tables\",\"tags\":\"equity, dilution\",\"note\":\"Our explainer\"}]}'")
        .arg(port);
}

// A fragment to append: it opens with a comma and leaves the full stop to the caller. The English
// locale groups the limit's digits the same way on every system, as in "1,000".
QString leftOutFull(int count)
{
    return QStringLiteral(", %1 left out: your vault is full (%2 items at most)")
        .arg(count)
        .arg(QLocale(QLocale::English).toString(vaultLogic::maxItems));
}

QString outcome(const VaultMergeResult& result)
{
    // With 3 added, 1 updated and 2 left out this reads "Added 3, refreshed 1, 2 left out: …".
    if (result.leftOutFull > 0) {
        // A full vault is not "nothing new": the host learns why the list did not go in.
        QString sentence = result.added >= 1 ? QStringLiteral("Added %1").arg(result.added)
                                             : QStringLiteral("Nothing added");
        if (result.updated > 0)
            sentence += QStringLiteral(", refreshed %1").arg(result.updated);
        return sentence + leftOutFull(result.leftOutFull) + u'.';
    }
    QStringList parts;
    if (result.added >= 1)
        parts << QStringLiteral("Added %1").arg(result.added);
    // The capital depends on whether this part opens the sentence: "Refreshed 4." alone, "Added 2,
    // refreshed 4." after an addition.
    if (result.updated > 0)
        parts << (parts.isEmpty() ? QStringLiteral("Refreshed %1") : QStringLiteral("refreshed %1"))
                     .arg(result.updated);
    // Reached only when nothing was added, updated or left out for lack of room.
    if (parts.isEmpty())
        return QStringLiteral("Nothing new — everything in that list is already in your vault.");
    return parts.join(QStringLiteral(", ")) + u'.';
}

} // namespace larkspan::vaultCopy
