/*
 * Checks that a SettingsSnapshot takes its two agent flags from the store when built, follows
 * later setSettings calls, and can be read from another thread while the main thread is blocked.
 */
#include "endpoint/settings_snapshot.h"
#include "engine/preset_store.h"

#include <future>
#include <gtest/gtest.h>

using namespace larkspan;

TEST(SettingsSnapshot, FollowsEverySettingsChangeAndAnswersWithoutTheMainThread)
{
    PresetStore store;
    // Both flags are set explicitly, so the test does not depend on the store's defaults.
    AppSettings settings = store.settings();
    settings.agentAccess = false;
    settings.agentsMustStage = false;
    store.setSettings(settings);
    SettingsSnapshot snapshot(store);
    const auto readElsewhere = [&] {
        // The main thread waits here without running its event loop: a read that needed it
        // would never come back.
        auto read = std::async(std::launch::async, [&] {
            return std::pair { snapshot.agentAccess(), snapshot.agentsMustStage() };
        });
        EXPECT_EQ(read.wait_for(std::chrono::seconds(2)), std::future_status::ready);
        return read.get();
    };
    // The pair holds agentAccess first, then agentsMustStage. The steps below change one flag at a
    // time, so a mix-up of the two would show.
    EXPECT_EQ(readElsewhere(), std::pair(false, false));

    settings.agentAccess = true;
    store.setSettings(settings);
    EXPECT_EQ(readElsewhere(), std::pair(true, false));

    settings.agentsMustStage = true;
    store.setSettings(settings);
    EXPECT_EQ(readElsewhere(), std::pair(true, true));

    settings.agentAccess = false;
    store.setSettings(settings);
    EXPECT_EQ(readElsewhere(), std::pair(false, true));
}

// Nothing changes after the snapshot is built, so these values can only come from what it read at
// construction, not from a change notice.
TEST(SettingsSnapshot, StartsFromTheStoredSettings)
{
    PresetStore store;
    AppSettings settings = store.settings();
    settings.agentAccess = true;
    settings.agentsMustStage = false;
    store.setSettings(settings);
    const SettingsSnapshot snapshot(store);
    EXPECT_TRUE(snapshot.agentAccess());
    EXPECT_FALSE(snapshot.agentsMustStage());
}
