/*
 * Exercises the general settings tab with its outside calls replaced by functions the fixture
 * controls. Tests work the widgets or the model, then read the settings back through a newly made
 * store, so a change counts only once it has been saved. The fake notification check answers
 * before it returns, which lets the caption be checked straight after an activation signal. A tab
 * is built by open(), so settings and service functions a test needs from the start must be in
 * place before that call.
 */
#include "engine/preset_store.h"
#include "platform/autostart.h"
#include "runner_fixture.h"
#include "shell/general_tab.h"
#include "ui/edit_button.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace larkspan {
namespace {

using testing::RunnerHarness;

struct GeneralTabTest : ::testing::Test {
    GeneralTabTest()
    {
        // Reads the member at the time of each ask, so a test can change the answer while a tab is
        // open.
        services.model.checkNotifications = [this](std::function<void(bool)> done) {
            ++checks;
            done(serviceAnswers);
        };
        services.canOpenNotificationSettings = [] { return true; };
        services.openNotificationSettings = [this] {
            ++opened;
            return true;
        };
    }
    // Builds a new tab from the present services and drops any earlier one. A test that swaps one
    // of the service functions calls this again to get a tab that uses it.
    GeneralTab& open()
    {
        tab = std::make_unique<GeneralTab>(*h.runner, services);
        tab->resize(640, 480);
        tab->show();
        QApplication::processEvents();
        return *tab;
    }
    // Makes a new store on each call, so a value held only in the runner's own store would not
    // pass.
    AppSettings saved() { return PresetStore(h.clock, PresetStore::Locations::standard()).settings(); }

    RunnerHarness h;
    GeneralTab::Services services = GeneralTab::defaultServices();
    bool serviceAnswers = true;
    int checks = 0;
    int opened = 0;
    std::unique_ptr<GeneralTab> tab;
};

TEST_F(GeneralTabTest, LaunchAtLoginShowsTheEntrysStateAndWhyAWriteFailed)
{
    const platform::Autostart autostart; // the test's XDG config folder, this executable
    open();
    EXPECT_FALSE(tab->launchSwitch()->isChecked());
    tab->launchSwitch()->click();
    EXPECT_TRUE(tab->launchSwitch()->isChecked());
    EXPECT_TRUE(autostart.isEnabled());
    EXPECT_TRUE(tab->loginErrorLabel()->isHidden());
    tab->launchSwitch()->click();
    // Switching off removes the entry's file; it does not leave a disabled one behind.
    EXPECT_FALSE(QFileInfo::exists(autostart.filePath()));

    // A folder now sits where the entry's file belongs, so the write must fail, even for a user
    // whom file permissions would not stop.
    ASSERT_TRUE(QDir().mkpath(autostart.filePath()));
    tab->launchSwitch()->click();
    EXPECT_FALSE(tab->launchSwitch()->isChecked()); // the state re-read after the attempt
    EXPECT_FALSE(tab->loginErrorLabel()->isHidden());
    EXPECT_TRUE(tab->loginErrorLabel()->text().startsWith("The system wouldn't save that: The file “"))
        << tab->loginErrorLabel()->text().toStdString();
}

TEST_F(GeneralTabTest, StepperStopsAtTheirEndsAndSaveEachStep)
{
    h.changeSettings([](AppSettings& s) {
        s.debounceSeconds = 8;
        s.duplicateWindowSeconds = 1;
    });
    open();
    // Starting from 8, the clicks should save 9, 10, 10 and 10: the value stops at its upper end
    // however often the button is clicked.
    for (int i = 0; i < 4; ++i) {
        tab->debounceStep(true)->click();
        EXPECT_EQ(saved().debounceSeconds, std::min(10, 9 + i));
    }
    EXPECT_FALSE(tab->debounceStep(true)->isEnabled());
    // The first click takes 1 down to 0 and the second must leave it there, not go below zero.
    tab->windowStep(false)->click();
    tab->windowStep(false)->click();
    EXPECT_EQ(saved().duplicateWindowSeconds, 0);
    EXPECT_FALSE(tab->windowStep(false)->isEnabled());
    // Goes past the buttons to show that the model keeps the limit too: 301 is saved as 300.
    tab->model().setDuplicateWindowSeconds(301);
    EXPECT_EQ(saved().duplicateWindowSeconds, 300);
    EXPECT_FALSE(tab->windowStep(true)->isEnabled());
    EXPECT_TRUE(tab->findChildren<QLabel*>().size() > 0);
    const auto labels = tab->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
        [](QLabel* l) { return l->text() == "Ignore repeat presses within 10s"; }));
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
        [](QLabel* l) { return l->text() == "Watch for duplicates for 300s"; }));
}

TEST_F(GeneralTabTest, TheRecipientIsSavedOnEveryKeystroke)
{
    open();
    // Emptied first, so that the saved values grow from the typed letters alone.
    tab->recipientField()->clear();
    QStringList seen;
    for (const QString& ch : { "T", "o", "d", "o", "s" }) {
        QTest::keyClicks(tab->recipientField(), ch);
        seen << saved().recipient;
    }
    EXPECT_EQ(seen, (QStringList { "T", "To", "Tod", "Todo", "Todos" }));
}

TEST_F(GeneralTabTest, PickersAndSwitches)
{
    open();
    QComboBox* platforms = tab->platformPicker();
    ASSERT_EQ(platforms->count(), 3);
    EXPECT_EQ(platforms->itemText(0), "Automatic (detect live meeting)");
    EXPECT_EQ(platforms->itemData(2).toString(), "meet");
    // Setting the index from code does not emit activated, which Qt keeps for a user's choice, so
    // the test emits it as well.
    platforms->setCurrentIndex(1);
    Q_EMIT platforms->activated(1);
    EXPECT_EQ(saved().platform, "zoom");

    tab->policyPicker()->setCurrentIndex(2);
    Q_EMIT tab->policyPicker()->activated(2);
    EXPECT_EQ(saved().duplicatePolicy, "block");

    tab->notificationsSwitch()->click();
    EXPECT_FALSE(saved().notifications);

    // This desktop has no Dock: no switch for one, and the stored choice is left alone.
    for (const QCheckBox* box : tab->findChildren<QCheckBox*>())
        EXPECT_FALSE(box->text().contains(QStringLiteral("Dock"))) << box->text().toStdString();
    EXPECT_FALSE(saved().showDockIcon);
}

TEST_F(GeneralTabTest, TheNotificationCaptionFollowsEachActivation)
{
    serviceAnswers = false;
    open();
    EXPECT_FALSE(tab->notificationsCaption()->isHidden());
    ASSERT_NE(tab->notificationSettingsButton(), nullptr);
    tab->notificationSettingsButton()->click();
    EXPECT_EQ(opened, 1);

    serviceAnswers = true;
    // No events need handling before the next check, since the fake answers within the signal's
    // own call.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(tab->notificationsCaption()->isHidden());

    // Whether a settings page can be opened decides if the button exists at all, so a new tab is
    // built for this half.
    services.canOpenNotificationSettings = [] { return false; };
    serviceAnswers = false;
    open();
    EXPECT_FALSE(tab->notificationsCaption()->isHidden());
    EXPECT_EQ(tab->notificationSettingsButton(), nullptr); // no page to open: no button
}

TEST_F(GeneralTabTest, WithoutAZoomConnectionSectionTheFormBeginsWithDelivery)
{
    open();
    const auto labels = tab->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.first()->text(), "Delivery");

    // The section builder is set on the class, not on one tab, so it outlives this test's tab. It
    // is emptied at the end to keep the section out of later tests.
    GeneralTab::setZoomConnectionSection([] { return new QLabel("Zoom connection"); });
    open();
    EXPECT_EQ(tab->findChildren<QLabel*>().first()->text(), "Zoom connection");
    GeneralTab::setZoomConnectionSection({});
}

} // namespace
} // namespace larkspan
