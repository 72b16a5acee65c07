#include "meeting/meeting_engines.h"
#include "panels/hotkey_manager.h"
#include "panels/quick_panel.h"
#include "panels/quick_panel_view.h"
#include "panels/window_presenter.h"
#include "platform/desktop.h"
#include "platform/hotkeys_recording.h"
#include "platform/sim/scenario.h"
#include "runner/action_runner.h"
#include "shell/general_tab.h"
#include "shell/settings_window.h"
#include "shell/view_hooks.h"
#include "ui/settings_nav.h"
#include "x_display.h"
#include "zoomlink/views/people_finder.h"
#include "zoomlink/views/waiting_room_section.h"
#include "zoomlink/views/zoom_connection_section.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>

namespace larkspan {
namespace {

using testing::eventually;

// The application's own objects on the demo meeting, where the direct connection is unavailable
// as in every run of this build: the people views take no room anywhere.
TEST(PeopleViewsDisplay, OnTheDemoMeetingThePanelAndTheGeneralTabShowNoPeopleViews)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString savedDir = QDir::currentPath();
    QDir::setCurrent(work.path()); // the scenario's transcript is relative to the working folder
    const sim::LoadedScenario scenario
        = sim::loadScenario(QStringLiteral(LARKSPAN_SOURCE_DIR "/resources/scenarios/demo-zoom.json"));
    ASSERT_TRUE(scenario.desktop) << scenario.error.toStdString();
    platform::installDesktop(scenario.desktop);
    meetingEngines::install();

    WindowPresenter::installShared(WindowPresenter::defaultServices());
    HotkeyManager hotkeys(std::make_unique<platform::RecordingHotkeyBackend>());
    ZoomLink::shared().start();
    ActionRunner::Services services;
    services.interface = std::make_shared<ViewHooks>(&hotkeys);
    ActionRunner runner(services);

    QuickPanel::preload(runner);
    QuickPanel::surface(runner);
    WindowPresenter& presenter = WindowPresenter::shared();
    ASSERT_TRUE(eventually([&] { return presenter.isVisible(QuickPanel::id); }));
    auto* view = presenter.window(QuickPanel::id)->findChild<QuickPanelView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->waitingRoomSlot()->isHidden());
    EXPECT_TRUE(view->peopleFinderSlot()->isHidden());
    ASSERT_NE(view->findChild<WaitingRoomSection*>(), nullptr);
    ASSERT_NE(view->findChild<PeopleFinder*>(), nullptr);
    EXPECT_FALSE(view->findChild<WaitingRoomSection*>()->hasContent());
    EXPECT_FALSE(view->findChild<PeopleFinder*>()->hasContent());

    SettingsNav::shared().setTab(QStringLiteral("general"));
    SettingsWindow::show(runner);
    ASSERT_TRUE(eventually([&] { return presenter.isVisible(SettingsWindow::id); }));
    QWidget* settings = presenter.window(SettingsWindow::id);
    GeneralTab* tab = nullptr;
    ASSERT_TRUE(eventually([&] { return (tab = settings->findChild<GeneralTab*>()) != nullptr; }));
    auto* section = tab->findChild<ZoomConnectionSection*>();
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->isHidden());
    QString first;
    for (QLabel* label : tab->findChildren<QLabel*>()) {
        if (label->isVisibleTo(tab) && !label->text().isEmpty()) {
            first = label->text();
            break;
        }
    }
    EXPECT_EQ(first, QStringLiteral("Delivery"));

    GeneralTab::setZoomConnectionSection({});
    QuickPanel::invalidate();
    // The windows go before the runner their tabs hold: a hidden one would still take the work
    // posted to it, in the next test, on a runner that is gone.
    WindowPresenter::installShared(WindowPresenter::defaultServices());
    QDir::setCurrent(savedDir);
}

} // namespace
} // namespace larkspan
