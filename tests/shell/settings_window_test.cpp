#include "endpoint/updater.h"
#include "engine/preset_store.h"
#include "fake_window_platform.h"
#include "platform/files.h"
#include "runner_fixture.h"
#include "screenshot.h"
#include "shell/about_window.h"
#include "shell/general_tab_model.h"
#include "shell/settings_tabs.h"
#include "shell/settings_view.h"
#include "shell/settings_window.h"
#include "ui/settings_nav.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QTabBar>

namespace larkspan {
namespace {

class SettingsWindowTest : public ::testing::Test {
protected:
    SettingsView* view() const
    {
        QWidget* w = presenter.window(SettingsWindow::id);
        return w ? w->findChild<SettingsView*>() : nullptr;
    }
    QString shownTag() const { return view()->currentPage()->objectName(); }

    // First, so it goes last: the tabs of an open window hold the runner, and work they posted
    // may still reach them until the presenter closes the window.
    testing::RunnerHarness harness;
    testing::FakeWindowPlatform fake;
    WindowPresenter presenter { fake.services() };
    SettingsNav nav;
};

TEST_F(SettingsWindowTest, OpensOnTheSelectedTabAndFollowsIt)
{
    EXPECT_EQ(nav.tab(), QStringLiteral("home")); // a fresh start

    SettingsWindow::show(nullptr, presenter, nav);
    QWidget* window = presenter.window(SettingsWindow::id);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Larkspan Settings"));
    EXPECT_EQ(window->size(), QSize(640, 520));
    EXPECT_EQ(shownTag(), QStringLiteral("home"));

    // Written while open: switches at once, and a second show is the same window.
    nav.setTab(QStringLiteral("help"));
    EXPECT_EQ(shownTag(), QStringLiteral("help"));
    SettingsWindow::show(nullptr, presenter, nav);
    EXPECT_EQ(presenter.window(SettingsWindow::id), window);
    EXPECT_EQ(shownTag(), QStringLiteral("help"));

    // The host's click writes the tag back.
    view()->tabBar()->setCurrentIndex(settingsTabIndex(QStringLiteral("vault")));
    EXPECT_EQ(nav.tab(), QStringLiteral("vault"));

    // Closed on "vault": the next window opens there.
    presenter.close(SettingsWindow::id);
    fake.advance(0.05);
    EXPECT_FALSE(presenter.isOpen(SettingsWindow::id));
    SettingsWindow::show(nullptr, presenter, nav);
    EXPECT_NE(view(), nullptr);
    EXPECT_EQ(shownTag(), QStringLiteral("vault"));

    // Written while closed: takes effect at the next opening.
    presenter.close(SettingsWindow::id);
    fake.advance(0.05);
    nav.setTab(QStringLiteral("messages"));
    SettingsWindow::show(nullptr, presenter, nav);
    EXPECT_EQ(shownTag(), QStringLiteral("messages"));

    // A tag no tab has leaves the window where it is.
    nav.setTab(QStringLiteral("nowhere"));
    EXPECT_EQ(shownTag(), QStringLiteral("messages"));
}

TEST_F(SettingsWindowTest, TabsInTheirOrderWithRegisteredContentOrAPlaceholder)
{
    SettingsView settings(nav, nullptr);
    QStringList labels;
    QStringList tags;
    for (int i = 0; i < settings.count(); ++i) {
        labels << settings.tabText(i);
        tags << settings.page(i)->objectName();
    }
    EXPECT_EQ(labels,
        QStringList({ "Home", "Messages", "Vault", "Quick Panel", "AI Producer", "General", "Help" }));
    EXPECT_EQ(
        tags, QStringList({ "home", "messages", "vault", "quickpanel", "producer", "general", "help" }));
    EXPECT_EQ(settings.sizeHint(), QSize(640, 520));
}

TEST_F(SettingsWindowTest, RegisteredTabContentGetsTheApplicationsRunner)
{
    ActionRunner* given = nullptr;
    registerSettingsTab(SettingsTabTag::general, [&given](ActionRunner& runner) {
        given = &runner;
        return new QLabel(QStringLiteral("General settings"));
    });
    nav.setTab(QStringLiteral("general"));
    SettingsWindow::show(harness.runner.get(), presenter, nav);
    registerSettingsTab(SettingsTabTag::general, {});

    EXPECT_EQ(given, harness.runner.get());
    auto* label = qobject_cast<QLabel*>(view()->currentPage());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("General settings"));
    EXPECT_EQ(label->objectName(), QStringLiteral("general"));
}

// A settings change that cannot be saved: a line above the tabs says so while it lasts, and it
// goes with the next save that works.
TEST_F(SettingsWindowTest, ALineAboveTheTabsTellsOfAFailedSave)
{
    SettingsWindow::show(harness.runner.get(), presenter, nav);
    QWidget* window = presenter.window(SettingsWindow::id);
    auto* line = window->findChild<QLabel*>(QStringLiteral("saveProblem"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isHidden());
    const QSize before = window->size();
    GeneralTabModel general(harness.runner->store());

    files::failWholeWrites(QStringLiteral("No space left on device"));
    general.setRecipient(QStringLiteral("Hosts"));
    files::failWholeWrites(std::nullopt);
    const QString sentence
        = QString::fromUtf8("Couldn't save your messages and vault: No space left on device. Your "
                            "changes are kept while Larkspan runs — free some space.");
    EXPECT_FALSE(line->isHidden());
    EXPECT_EQ(line->text(), sentence);
    EXPECT_EQ(harness.ui->calls, QStringList { QStringLiteral("red:") + sentence });
    // Above the tabs, in a window that keeps the size it had: the tabs scroll under the line.
    window->layout()->activate();
    line->parentWidget()->layout()->activate();
    const auto* tabs = window->findChild<QScrollArea*>(QStringLiteral("settingsScroll"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_LE(line->geometry().bottom(), tabs->geometry().top());
    EXPECT_EQ(window->size(), before);
    for (const bool dark : { false, true }) {
        // A window built in the appearance, as the host opens it while the failure lasts.
        testing::Appearance appearance(dark);
        testing::FakeWindowPlatform platform;
        WindowPresenter windows(platform.services());
        SettingsNav navigation;
        SettingsWindow::show(harness.runner.get(), windows, navigation);
        // Opened while the failure lasts, it shows the line from the start.
        EXPECT_FALSE(windows.window(SettingsWindow::id)
                         ->findChild<QLabel*>(QStringLiteral("saveProblem"))
                         ->isHidden());
        testing::saveScreenshot(windows.window(SettingsWindow::id),
            QStringLiteral("settings_save_problem_") + testing::Appearance::name(dark));
    }

    general.setRecipient(QStringLiteral("Panelists"));
    EXPECT_TRUE(line->isHidden());
    EXPECT_EQ(PresetStore(harness.clock, PresetStore::Locations::standard()).settings().recipient,
        QStringLiteral("Panelists"));
}

TEST(AboutWindowTest, OneWindowShowingTheVersion)
{
    testing::FakeWindowPlatform fake;
    WindowPresenter presenter(fake.services());
    Updater::install({ .version = QString() });
    AboutWindow::show(presenter);
    QWidget* first = presenter.window(AboutWindow::id);
    AboutWindow::show(presenter);
    Updater::resetForTests();

    ASSERT_NE(first, nullptr);
    EXPECT_EQ(presenter.window(AboutWindow::id), first);
    EXPECT_EQ(first->windowTitle(), QString());
    EXPECT_EQ(first->size(), QSize(280, 340));
    EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("version"))->text(), QStringLiteral("Version 0.0.0"));
    EXPECT_EQ(fake.policy->mode(), platform::ActivationMode::regular);
}

} // namespace
} // namespace larkspan

namespace larkspan {
namespace {

// The window opens at what its content asks for where the screen has room, and inside the work
// area (its title bar counted) where it has not: a 1024×768 screen at 1.5 times is 682×512.
TEST(SettingsWindowSize, FitsTheWorkArea)
{
    const QSize wanted(640, 520);
    const QSize smallest = SettingsWindow::smallest;
    const int title = SettingsWindow::titleAllowance;
    struct Case {
        std::optional<QRect> area;
        QSize wanted;
        QSize expected;
    };
    const Case cases[] = {
        { QRect(0, 0, 1280, 800), wanted, wanted },
        { QRect(0, 0, 682, 512), wanted, QSize(640, 512 - title) },
        { QRect(0, 24, 1024, 744), QSize(900, 700), QSize(900, 744 - title) },
        { QRect(0, 0, 300, 200), wanted, smallest }, // never below what it can shrink to
        { std::nullopt, QSize(700, 600), QSize(700, 600) },
        { QRect(0, 0, 1280, 800), QSize(100, 100), smallest },
    };
    for (const Case& c : cases)
        EXPECT_EQ(settingsWindowSize(c.wanted, smallest, c.area, title), c.expected);
}

} // namespace
} // namespace larkspan
