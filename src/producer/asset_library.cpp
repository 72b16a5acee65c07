/*
 * Writes the assets as one Markdown text: a fixed header, then a block of labelled lines for each
 * asset that is not blank, or a notice when no block was written.
 */
#include "producer/asset_library.h"

#include <QStringList>

namespace larkspan::assetLibrary {

namespace {

const QString header = QStringLiteral("# Asset library\n\n"
                                      "Everything the host can send. SEARCH THIS FILE FIRST — before the\n"
                                      "web — when asked for a link, an explainer, or \"the thing about X\".\n"
                                      "Each block is one asset. Match on title, tags or about.\n");

QString block(const Asset& asset)
{
    QString out = QStringLiteral("\n## ") + asset.title + u'\n';
    const bool link = asset.isLink();
    out += link ? QStringLiteral("- kind: link\n") : QStringLiteral("- kind: text\n");
    if (!asset.tags.isEmpty())
        out += QStringLiteral("- tags: ") + asset.tags + u'\n';
    if (!asset.note.isEmpty())
        out += QStringLiteral("- about: ") + asset.note + u'\n';
    if (link) {
        out += QStringLiteral("- url: ") + asset.body + u'\n';
    } else {
        // The four-space indent keeps a body line such as "## Notes" from passing for the heading
        // of another asset. The body "a\n\nb" becomes three indented lines, the middle one holding
        // only the indent.
        out += QStringLiteral("- text:\n");
        // Empty lines stay, so a text keeps its paragraphs; an empty body is one empty line.
        for (const QString& line : asset.body.split(u'\n'))
            out += QStringLiteral("    ") + line + u'\n';
    }
    return out;
}

} // namespace

QString render(const QList<Asset>& assets)
{
    QString out = header;
    // Set by written blocks, not by the list's size, so a list of nothing but blank assets still
    // gets the notice.
    bool any = false;
    for (const auto& asset : assets) {
        if (asset.isBlank())
            continue;
        out += block(asset);
        any = true;
    }
    if (!any)
        out += QStringLiteral("\n(No assets yet — add them in Larkspan → Settings → Vault.)\n");
    return out;
}

} // namespace larkspan::assetLibrary
