/*
 * Reads the two selectors.json files and settles which one is in use. Each goes through
 * readCopy(), which turns every failure into an absent pack, and newest() picks between the
 * results. load() then installs the chosen pack's executable table before returning the pack, so
 * calling it also changes how applications are named.
 */
#include "meeting/selector_store.h"

#include "platform/application_ids.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <QFileInfo>
#include <QtGlobal>

namespace larkspan {

namespace {
// The decoding error is dropped here: for the choice, a broken copy and a missing one are the
// same.
std::optional<SelectorPack> readCopy(const std::optional<QString>& path)
{
    if (!path || path->isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> bytes = files::read(*path);
    if (!bytes)
        return std::nullopt;
    return selectorPack::decode(*bytes);
}
} // namespace

SelectorStore::Locations SelectorStore::Locations::standard()
{
    return { overrideURL(), bundledURL() };
}

QString SelectorStore::supportDir()
{
    return paths::dataFolder();
}

QString SelectorStore::overrideURL()
{
    return supportDir() + QStringLiteral("/selectors.json");
}

std::optional<QString> SelectorStore::bundledURL()
{
    const QString path = paths::resources() + QStringLiteral("/selectors.json");
    // A directory of that name also counts as no copy.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

SelectorPack SelectorStore::load()
{
    return load(Locations::standard());
}

SelectorPack SelectorStore::load(const Locations& locations)
{
    // Both copies are read every time, even when the first is fine: no cache to go stale.
    const std::optional<SelectorPack> downloaded = readCopy(locations.downloaded);
    const std::optional<SelectorPack> bundled = readCopy(locations.bundled);
    std::optional<SelectorPack> chosen = newest(downloaded, bundled);
    if (!chosen)
        qFatal("Larkspan: bundled selectors.json missing or invalid");
    // The workspace names applications by the table of the copy in use.
    platform::applicationIds::install(chosen->linuxExecutables);
    return std::move(*chosen);
}

std::optional<SelectorPack> SelectorStore::newest(
    const std::optional<SelectorPack>& downloaded, const std::optional<SelectorPack>& bundled)
{
    if (!downloaded)
        return bundled;
    if (!bundled)
        return downloaded;
    // Equal versions go to the shipped copy: 7 against 7 gives bundled, 8 against 7 downloaded.
    return downloaded->packVersion > bundled->packVersion ? downloaded : bundled;
}

} // namespace larkspan
