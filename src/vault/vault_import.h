#pragma once

// Turns whatever the host pastes (a JSON export, a Markdown list or table, spreadsheet rows,
// bare links, sentences with a link) into clean vault items. It never merges and never refuses:
// what it cannot use is dropped, and the result may be empty.

#include "engine/asset.h"

#include <QList>
#include <QString>

namespace larkspan::vaultImport {

// Items in input order, each cleaned and with a new id. Linear in the text's length.
QList<Asset> parse(const QString& text);

// A readable title from a URL's last path piece ("a-b_c.html" → "a b c"), else its host as
// written; empty when the text is not a URL.
QString titleFromURL(const QString& url);

} // namespace larkspan::vaultImport
