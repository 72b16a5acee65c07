/*
 * Sets up the vault that the tab's tests start from, reads it back from the saved file, and prints
 * an Asset field by field when a check fails.
 */
#include "vault_views_fixture.h"

#include "engine/settings_codec.h"

#include <QFile>

namespace larkspan {

void PrintTo(const Asset& asset, std::ostream* os)
{
    *os << "{" << asset.id.toStdString() << " | " << asset.title.toStdString() << " | "
        << asset.body.toStdString() << " | " << asset.tags.toStdString() << " | " << asset.note.toStdString()
        << "}";
}

QStringList idsOf(const QList<Asset>& assets)
{
    QStringList ids;
    for (const Asset& asset : assets)
        ids << asset.id;
    return ids;
}

namespace testing {

VaultHarness::VaultHarness(const QList<Asset>& vault)
{
    changeSettings([&](AppSettings& s) { s.producerAssets = vault; });
    store->save();
    // Connected last, so storing the starting vault isn't counted.
    QObject::connect(store.get(), &PresetStore::settingsChanged, [this] { ++commits; });
}

// A file that can't be opened or decoded reads as an empty vault, so an expected empty vault would
// match it too.
QList<Asset> VaultHarness::savedVault() const
{
    QFile file(store->filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto decoded = settingsCodec::decode(file.readAll());
    return decoded ? decoded->settings.producerAssets : QList<Asset> {};
}

} // namespace testing
} // namespace larkspan
