/*
 * Drives ViewHooks through its InterfaceHooks base and checks that calls reach the hotkey manager,
 * the failure banner, the window registry or the shared people finder. The collaborators are real,
 * but they stand on a recording hotkey backend and a manually advanced clock, so no test waits in
 * real time. One case passes only the manager, another adds the registry and the banner.
 */
#include "fake_window_platform.h"
#include "panels/failure_hud.h"
#include "panels/hotkey_manager.h"
#include "platform/hotkeys_recording.h"
#include "shell/view_hooks.h"
#include "zoomlink/people_finder_query.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

TEST(ViewHooks, HotkeyRequestsGoToTheManagerAndRefusalsComeBack)
{
    auto owned = std::make_unique<platform::RecordingHotkeyBackend>();
    // Taken before the move: the manager owns the backend from then on, so this pointer is good
    // only while the manager lives.
    auto* backend = owned.get();
    HotkeyManager manager(std::move(owned));
    ViewHooks hooks(&manager);

    HotkeyRequest request;
    request.panelKey = QStringLiteral("s");
    request.panelMods = { ShortcutModifier::command };
    request.panelToggle = [] {};
    // The pair has to equal what the manager registers for "s" with command, otherwise nothing
    // would be refused.
    backend->taken = { { 1, 0x100 } };
    InterfaceHooks& asCore = hooks;
    EXPECT_EQ(asCore.rebuildHotkeys(request),
        QStringList { comboDisplay(QStringLiteral("s"), request.panelMods) + QStringLiteral(" (panel)") });
    backend->taken.clear();
    EXPECT_EQ(asCore.rebuildHotkeys(request), QStringList());
    // One entry after two rebuilds: the refused attempt left no registration behind.
    EXPECT_EQ(manager.refs(), QList<std::uint32_t> { 2 });
    EXPECT_FALSE(asCore.isVisible(quickPanelWindowId));
}

TEST(ViewHooks, BannersAndWindowQuestionsGoToTheBannerAndTheRegistry)
{
    // Declared first so that it is destroyed last, since the presenter and the banner hold
    // callbacks into its clock and area.
    testing::FakeWindowPlatform fake;
    WindowPresenter windows(fake.services());
    FailureHUD banner({ fake.mainAfter(), [&] { return fake.clock.now(); }, [&] { return fake.area; } });
    HotkeyManager manager(std::make_unique<platform::RecordingHotkeyBackend>());
    ViewHooks hooks(&manager, &windows, &banner);
    InterfaceHooks& asCore = hooks;

    asCore.showFailure(QStringLiteral("Couldn’t send."));
    ASSERT_NE(banner.banner(), nullptr);
    EXPECT_EQ(banner.banner()->kind(), BannerKind::failure);
    asCore.showWarning(QStringLiteral("Check the chat recipient."));
    EXPECT_EQ(banner.banner()->kind(), BannerKind::warning);
    EXPECT_EQ(banner.banner()->shownText(), QStringLiteral("Check the chat recipient."));

    EXPECT_FALSE(asCore.isOpen(quickPanelWindowId));
    windows.showPanel(quickPanelWindowId, { 240, 160 }, WindowAnchor::rightEdge, [] { return new QWidget; });
    fake.advance(0.3);
    EXPECT_TRUE(asCore.isVisible(quickPanelWindowId));
    windows.hide(quickPanelWindowId);
    fake.advance(0.05);
    EXPECT_FALSE(asCore.isVisible(quickPanelWindowId)); // fading out
    // Open outlasts visible: hiding ends visibility at once, yet the window still counts as open
    // after the fade.
    EXPECT_TRUE(asCore.isOpen(quickPanelWindowId));
    fake.advance(0.3);
    EXPECT_FALSE(asCore.isVisible(quickPanelWindowId));
    EXPECT_TRUE(asCore.isOpen(quickPanelWindowId));
}

TEST(ViewHooks, PeopleFinderOpensOnTheName)
{
    auto owned = std::make_unique<platform::RecordingHotkeyBackend>();
    HotkeyManager manager(std::move(owned));
    ViewHooks hooks(&manager);
    PeopleFinderQuery& finder = PeopleFinderQuery::shared();
    // The finder is shared by the whole program, so it is closed first to prove that the call
    // opens it, and reset afterwards for later tests.
    finder.setOpen(false);
    static_cast<InterfaceHooks&>(hooks).openPeopleFinder(QStringLiteral("Ann Lee"));
    EXPECT_TRUE(finder.open());
    EXPECT_EQ(finder.query(), QStringLiteral("Ann Lee"));
    finder.setOpen(false);
    finder.setQuery({});
}

} // namespace
} // namespace larkspan
