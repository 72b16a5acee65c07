#pragma once

// Shared by the Vault tab's tests: a runner on fakes with a vault, a count of the commits that
// reach the store, and the vault as presets.json holds it.

#include "engine/asset.h"
#include "engine/preset_store.h"
#include "runner_fixture.h"

#include <ostream>
#include <QList>
#include <QString>

namespace larkspan {

void PrintTo(const Asset& asset, std::ostream* os);

inline Asset item(const QString& id, const QString& title, const QString& body = {}, const QString& tags = {},
    const QString& note = {})
{
    return Asset { id, title, body, tags, note };
}

QStringList idsOf(const QList<Asset>& assets);

namespace testing {

struct VaultHarness : RunnerHarness {
    explicit VaultHarness(const QList<Asset>& vault = {});

    QList<Asset> vault() const { return store->settings().producerAssets; }
    // The vault in presets.json as saved last.
    QList<Asset> savedVault() const;
    // Settings changes since construction (each commit is exactly one).
    int commits = 0;
};

} // namespace testing
} // namespace larkspan
