// libFuzzer target for the vault's import: any bytes, read as UTF-8, must parse without a
// crash, a hang or a sanitizer report, and every item that comes out must be postable. The
// items then go through merge, chat text and a search, the paths an imported item takes next.

#include "vault/vault_import.h"
#include "vault/vault_logic.h"
#include "vault/vault_search.h"

#include <cstdint>
#include <cstdlib>
#include <QString>

using namespace larkspan;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool hasHiddenCharacters(const QString& s)
{
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if ((c.category() == QChar::Other_Control && u != u'\t' && u != u'\n' && u != u'\r')
            || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<Asset> items = vaultImport::parse(text);
    for (const Asset& a : items) {
        check(!a.body.isEmpty());
        check(a.id.size() == 36);
        check(!hasHiddenCharacters(a.title) && !hasHiddenCharacters(a.body) && !hasHiddenCharacters(a.tags)
            && !hasHiddenCharacters(a.note));
        check(!a.title.contains(u'\n') && !a.tags.contains(u'\n') && !a.note.contains(u'\n'));
        check(a.body.size() <= 4000 * 64 && a.title.size() <= 200 * 64);
        vaultLogic::chatText(a);
        vaultLogic::subtitle(a);
    }
    const VaultMergeResult merged = vaultLogic::merge(items, items, true);
    check(merged.added + merged.updated + merged.skipped == items.size());
    const VaultIndex index(items);
    const QList<VaultHit> hits = index.search(text.left(200), 6);
    check(hits.size() <= 6);
    for (const VaultHit& h : hits)
        check(h.score > 0 && h.score <= 1.15 + 1e-9);
    vaultImport::titleFromURL(text.left(3000));
    return 0;
}
