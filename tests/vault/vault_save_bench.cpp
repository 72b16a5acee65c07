// The vault editor writes the item back on every keystroke. What one keystroke costs the main
// thread at 5,000 items: writing the whole store at once, as every commit does, or handing it to
// the store's writer, which writes at most once a quarter second off the main thread.

#include "engine/preset_store.h"
#include "vault_fixture.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QTemporaryDir>

namespace larkspan {
namespace {

constexpr int fullVault = 5000;

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_vault";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    return app;
}

template <typename Save> void typeIntoTheEditor(benchmark::State& state, Save save, const char* label)
{
    application();
    QTemporaryDir dir;
    const QString folder = dir.path();
    PresetStore store(
        steadyClock(), PresetStore::Locations { [folder] { return folder; }, [folder] { return folder; } });
    AppSettings settings = store.settings();
    settings.producerAssets = syntheticVault(fullVault);
    store.setSettings(settings);
    store.save();
    qsizetype typed = 0;
    for (auto _ : state) {
        settings.producerAssets[17].body += QChar(char16_t(u'a' + typed++ % 26));
        store.setSettings(settings);
        save(store);
        QCoreApplication::processEvents(); // a due write is handed to the writer
    }
    store.flush();
    state.SetLabel(label);
}

void saveEveryKeystroke(benchmark::State& state)
{
    typeIntoTheEditor(
        state, [](PresetStore& s) { s.save(); }, "whole store written per keystroke, 5000 items");
}
BENCHMARK(saveEveryKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

void saveSoonEveryKeystroke(benchmark::State& state)
{
    typeIntoTheEditor(
        state, [](PresetStore& s) { s.saveSoon(); }, "saveSoon per keystroke, 5000 items");
}
BENCHMARK(saveSoonEveryKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace larkspan
