#include "endpoint/app_routes.h"
#include "endpoint/preset_list_snapshot.h"
#include "engine/preset_store.h"

#include <future>
#include <gtest/gtest.h>

using namespace larkspan;

namespace {

// What the snapshot lists, read on another thread while the main thread waits without running
// its event loop: a read that needed the main thread would never come back.
QStringList listedElsewhere(const PresetListSnapshot& snapshot)
{
    auto read = std::async(std::launch::async, [&] {
        QStringList out;
        const auto presets = snapshot.presets();
        for (const auto& preset : presets)
            out << preset.id + '|' + preset.label + '|' + preset.text;
        // The ready-made answer of "/presets" follows every change too.
        EXPECT_EQ(snapshot.listJSON(), appRoutes::presetsJSON(presets));
        return out;
    });
    EXPECT_EQ(read.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    return read.get();
}

} // namespace

TEST(PresetListSnapshot, ListsTheStoredMessagesAndFollowsEveryChangeWithoutTheMainThread)
{
    PresetStore store;
    store.setPresets({ { "welcome", "Welcome", "Hello!" }, { "blank", "Blank", "" } });
    const PresetListSnapshot snapshot(store);
    // In stored order, those without text included.
    EXPECT_EQ(listedElsewhere(snapshot), (QStringList { "welcome|Welcome|Hello!", "blank|Blank|" }));

    store.setPresets({ { "break", "Break", "Back in 5" }, { "welcome", "Welcome again", "Hi" } });
    EXPECT_EQ(
        listedElsewhere(snapshot), (QStringList { "break|Break|Back in 5", "welcome|Welcome again|Hi" }));

    store.setPresets({});
    EXPECT_EQ(listedElsewhere(snapshot), QStringList {});
}
