// A session like stock GNOME before 48 on a real X server: no tray (nothing holds the tray
// selection here) and no global hotkeys (the desktop answered that it offers none, after the
// windows opened, as a portal does). No text of the first run, Home or the Quick Panel tab, nor
// a tooltip or what the accessibility bus reads, names a combination as bound or the tray as
// where Larkspan lives; the commands to bind show instead. The windows are kept to look at.
#include "manual_scheduler.h"
#include "panels/shortcut_recorder.h"
#include "runner_fixture.h"
#include "scoped_appearance.h"
#include "screenshot.h"
#include "shell/home_tab.h"
#include "shell/onboarding.h"
#include "shell/quick_panel_tab.h"
#include "ui/desktop_offers.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSystemTrayIcon>

namespace larkspan {
namespace {

// Every text a person reads in the widget as it shows now.
QStringList shownTexts(QWidget* root)
{
    QStringList texts;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << button->text();
        else if (auto* recorder = qobject_cast<ShortcutRecorder*>(w))
            texts << recorder->display();
        texts << w->toolTip() << w->accessibleName() << w->accessibleDescription();
    }
    return texts;
}

void expectNoPromise(QWidget* root, const std::string& where)
{
    const QStringList texts = shownTexts(root);
    EXPECT_GT(texts.size(), 3) << where;
    for (const QString& text : texts) {
        EXPECT_FALSE(text.contains(QStringLiteral("Ctrl+Alt"))) << where << ": " << text.toStdString();
        for (const char* promise :
            { "lives in the tray", "Also works anywhere", "Click a box and press keys" })
            EXPECT_FALSE(text.contains(QString::fromUtf8(promise))) << where << ": " << text.toStdString();
    }
}

bool shows(QWidget* root, const QString& part)
{
    for (const QString& text : shownTexts(root)) {
        if (text.contains(part))
            return true;
    }
    return false;
}

TEST(WithoutTrayOrHotkeys, TextsSendTheHostToWhatThisDesktopHas)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "this session was to have no tray";
    for (bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        const QString suffix = u'-' + testing::Appearance::name(dark);
        testing::RunnerHarness h;
        QList<QuickItem> items = h.store->effectiveQuickItems();
        ASSERT_FALSE(items.isEmpty());
        items[0].globalKey = QStringLiteral("1");
        items[0].globalModifiers = { ShortcutModifier::command, ShortcutModifier::option };
        h.store->saveQuickItems(items);
        // The portal answers once the windows are open: every text follows the later answer.
        h.runner->rebuildHotkeys();
        ASSERT_FALSE(h.ui->hotkeyRequests.isEmpty());
        ASSERT_TRUE(DesktopOffers::of(*h.runner).globalHotkeys);
        ASSERT_FALSE(DesktopOffers::of(*h.runner).tray);

        OnboardingServices s;
        s.after = testing::manualScheduler(h.clock);
        s.panelVisible = [] { return false; };
        s.detect = [](PlatformPreference) { return false; };
        s.background = [](std::function<void()> work) { work(); };
        s.sdStatus = [] { return StreamDeckInstaller::Status::streamDeckMissing; };
        s.isTrusted = [] { return true; };
        OnboardingView firstRun(*h.runner, s);
        firstRun.resize(Onboarding::size);
        firstRun.show();

        HomeTabServices homeServices;
        homeServices.after = testing::manualScheduler(h.clock);
        homeServices.showOnboarding = [] {};
        HomeTab home(*h.runner, homeServices);
        home.resize(640, 520);
        home.show();
        QuickPanelTab quick(*h.runner);
        quick.resize(640, 560);
        quick.show();
        QApplication::processEvents();

        h.ui->hotkeyRequests.last().settled({}, true);
        ASSERT_FALSE(DesktopOffers::of(*h.runner).globalHotkeys);
        for (int step = 2; step <= 4; ++step) {
            while (firstRun.model().inputs().step < step)
                firstRun.model().advance();
            firstRun.settleAnimations();
            QApplication::processEvents();
            expectNoPromise(firstRun.currentPage(), "first run page " + std::to_string(step));
            testing::saveScreenshot(&firstRun, QStringLiteral("no-tray-first-run-%1").arg(step) + suffix);
        }
        EXPECT_TRUE(shows(firstRun.currentPage(), QStringLiteral("run larkspan again")));
        EXPECT_TRUE(shows(firstRun.currentPage(), desktopCommand::panel));

        // The tab draws afresh once the status it asked for on showing comes in.
        h.settle();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        expectNoPromise(&home, "home");
        EXPECT_TRUE(shows(&home, desktopCommand::ask));
        testing::saveScreenshot(&home, QStringLiteral("no-tray-home") + suffix);

        QApplication::processEvents();
        expectNoPromise(&quick, "quick panel tab");
        EXPECT_TRUE(shows(&quick, desktopCommand::panel));
        EXPECT_TRUE(shows(&quick, desktopCommand::ask));
        testing::saveScreenshot(&quick, QStringLiteral("no-tray-quick-panel-tab") + suffix);
    }
}

} // namespace
} // namespace larkspan
