/*
 * Prints strings, items and search hits readably when an expectation fails. GoogleTest finds these
 * overloads through argument-dependent lookup, so each must stay in the namespace of the type it
 * prints.
 */
#include "vault_fixture.h"

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace larkspan {

void PrintTo(const Asset& a, std::ostream* os)
{
    *os << "Asset{id=" << a.id.toStdString() << ", title=\"" << a.title.toStdString() << "\", body=\""
        << a.body.left(80).toStdString() << "\", tags=\"" << a.tags.toStdString() << "\", note=\""
        << a.note.toStdString() << "\"}";
}

void PrintTo(const VaultHit& h, std::ostream* os)
{
    *os << "VaultHit{" << h.asset.title.toStdString() << ", score=" << h.score
        << ", field=" << h.field.toStdString() << ", strong=" << h.strong << "}";
}

} // namespace larkspan
