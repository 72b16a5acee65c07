#include "panels/shortcut_recorder.h"
#include "runner_fixture.h"
#include "shell/home_tab_model.h"
#include "shell/onboarding_model.h"
#include "shell/quick_panel_tab.h"
#include "shell/tray.h"
#include "ui/desktop_offers.h"

#include <gtest/gtest.h>
#include <QLabel>

namespace larkspan {
namespace {

const QString combo = QStringLiteral("Ctrl+Alt+S");

// Every text that sends the host somewhere, for one desktop.
QStringList textsFor(DesktopOffers offers)
{
    QStringList texts;
    for (bool seen : { false, true }) {
        OnboardingInputs state;
        state.step = 3;
        state.panelSeen = seen;
        const OnboardingPage shortcut = onboardingPage(state, combo, offers);
        texts << shortcut.title << shortcut.body;
        if (shortcut.iconKind == OnboardingPage::Icon::combo)
            texts << shortcut.icon;
    }
    OnboardingInputs ready;
    ready.step = 4;
    texts << onboardingPage(ready, combo, offers).body;

    HomeInputs home;
    home.readiness.steps << ProducerReadiness::Step { "access", "Step access", {}, false };
    home.barComboText = QStringLiteral("Ctrl+Alt+K");
    home.panelComboText = combo;
    home.globalHotkeys = offers.globalHotkeys;
    for (const HomeCard& card : homeCards(home))
        texts << card.body;
    texts << summonPanelRow(home).caption << summonPanelRow(home).button;
    if (!offers.tray)
        texts << noTrayLogLine(offers.globalHotkeys);
    return texts;
}

// Without global hotkeys no text names a combination as if pressing it worked, and each names
// the command to bind instead; without a tray none says Larkspan lives there.
TEST(DesktopTexts, FollowWhatTheDesktopOffers)
{
    struct Case {
        DesktopOffers offers;
        bool namesCombos;
        bool namesTray;
    };
    const Case cases[] = {
        { { true, true }, true, true },
        { { false, true }, false, true },
        { { true, false }, true, false },
        { { false, false }, false, false },
    };
    for (const Case& c : cases) {
        const QString all = textsFor(c.offers).join(u'\n');
        const std::string name
            = "hotkeys " + std::to_string(c.offers.globalHotkeys) + " tray " + std::to_string(c.offers.tray);
        EXPECT_EQ(all.contains(QStringLiteral("Ctrl+Alt")), c.namesCombos) << name;
        EXPECT_EQ(all.contains(QStringLiteral("use the hotkeys")), c.namesCombos && !c.offers.tray) << name;
        EXPECT_EQ(all.contains(QStringLiteral("lives in the tray")), c.namesTray) << name;
        EXPECT_EQ(all.contains(desktopCommand::panel), !c.offers.globalHotkeys) << name;
        EXPECT_EQ(all.contains(desktopCommand::ask), !c.offers.globalHotkeys) << name;
        // Without a tray the ready page says how to reach Larkspan: running it again.
        EXPECT_EQ(all.contains(QStringLiteral("run larkspan again")), !c.offers.tray) << name;
    }
}

TEST(DesktopCommands, NameTheLinkOfEachQuickItem)
{
    EXPECT_EQ(desktopCommand::forItem(QuickItem::preset(QStringLiteral("message-2"))),
        QStringLiteral("larkspan larkspan://send/message-2"));
    const QuickItem mute = QuickItem::action(QStringLiteral("lock-on"));
    EXPECT_EQ(desktopCommand::forItem(mute), QStringLiteral("larkspan larkspan://do/") + mute.targetId());
}

// The Quick Panel tab once the desktop answered that it binds no hotkeys: the two application
// hotkeys show their commands instead of their recorders, and no row shows a shortcut as bound.
TEST(QuickPanelTabWithoutHotkeys, ShowsCommandsInPlaceOfCombinations)
{
    testing::RunnerHarness h;
    QList<QuickItem> items = h.store->effectiveQuickItems();
    items[0].globalKey = "2";
    items[0].globalModifiers = { ShortcutModifier::control, ShortcutModifier::shift };
    h.store->saveQuickItems(items);
    h.runner->rebuildHotkeys();
    QuickPanelTab tab(*h.runner);
    tab.show();
    ASSERT_TRUE(tab.itemShortcutRecorder(0));
    EXPECT_FALSE(tab.panelHotkeyRecorder()->isHidden());
    EXPECT_TRUE(tab.panelCommand()->isHidden());
    EXPECT_FALSE(tab.itemShortcutRecorder(0)->display().contains(QStringLiteral("none")));

    ASSERT_FALSE(h.ui->hotkeyRequests.isEmpty());
    h.ui->hotkeyRequests.last().settled({}, true);
    EXPECT_TRUE(tab.panelHotkeyRecorder()->isHidden());
    EXPECT_TRUE(tab.barHotkeyRecorder()->isHidden());
    EXPECT_FALSE(tab.panelCommand()->isHidden());
    EXPECT_EQ(tab.panelCommand()->text(), desktopCommand::panel);
    EXPECT_EQ(tab.barCommand()->text(), desktopCommand::ask);
    ShortcutRecorder* global = tab.itemShortcutRecorder(0);
    EXPECT_FALSE(global->isEnabled());
    EXPECT_EQ(global->display(), QStringLiteral("none"));
    EXPECT_TRUE(global->toolTip().contains(desktopCommand::forItem(tab.model().items()[0])));
    EXPECT_TRUE(tab.conflictsLine()->text().contains(desktopCommand::panel));

    // Offered again (a later registration that works): the recorders come back.
    h.ui->hotkeyRequests.last().settled({}, false);
    EXPECT_FALSE(tab.panelHotkeyRecorder()->isHidden());
    EXPECT_TRUE(tab.itemShortcutRecorder(0)->isEnabled());
}

} // namespace
} // namespace larkspan
