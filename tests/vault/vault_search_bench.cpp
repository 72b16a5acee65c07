// The command bar searches on every keystroke, so VaultIndex::search over a full vault must stay
// well inside a frame or two; VaultSearch::search (index build included) serves the Vault tab.

#include "vault/vault_search.h"
#include "vault_fixture.h"

#include <benchmark/benchmark.h>

namespace larkspan {
namespace {

constexpr int fullVault = 5000;

const QStringList& queries()
{
    static const QStringList list { "zoom", "refund policy", "pricing page for hosts", "onboarding checklist",
        "brekout", "grab the zoom link", "webinar replay video", "cert", "accessibility captions guide tips",
        "send everyone the survey" };
    return list;
}

void keystrokeSearch(benchmark::State& state)
{
    const QList<Asset> vault = syntheticVault(fullVault);
    const VaultIndex index(vault);
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.search(queries()[i % queries().size()], 6));
        ++i;
    }
    state.SetLabel("limit 6, 5000 items, index built once");
}
BENCHMARK(keystrokeSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

// Typing "onboarding checklist" one character at a time over an index made once, as the command
// bar (limit 6) and the Vault tab's filter (limit 200) see it.
void typingSearch(benchmark::State& state)
{
    const VaultIndex index(syntheticVault(int(state.range(0))));
    const auto limit = int(state.range(1));
    const QString typed = QStringLiteral("onboarding checklist");
    qsizetype n = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.search(typed.left(n), limit));
        n = n % typed.size() + 1;
    }
}
BENCHMARK(typingSearch)
    ->Args({ fullVault, 6 })
    ->Args({ 10 * fullVault, 200 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What the endpoint's vault search does per request: build the index, search it once, throw it
// away. Both run on several threads for a large vault, so these rows time the wall clock.
void buildAndSearch(benchmark::State& state)
{
    const auto items = int(state.range(0));
    const QList<Asset> vault = syntheticVault(items);
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vaultSearch::search(queries()[i % queries().size()], vault, 200));
        ++i;
    }
    state.SetLabel(QStringLiteral("limit 200, %1 items, index built every time").arg(items).toStdString());
}
BENCHMARK(buildAndSearch)->Arg(fullVault)->Arg(10 * fullVault)->Unit(benchmark::kMillisecond)->UseRealTime();

void buildIndex(benchmark::State& state)
{
    const QList<Asset> vault = syntheticVault(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(VaultIndex(vault).count());
}
BENCHMARK(buildIndex)->Arg(fullVault)->Arg(10 * fullVault)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace larkspan

BENCHMARK_MAIN();
