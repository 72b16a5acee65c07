/*
 * Runs QuickPanel's preload, toggle, surface and invalidate against a fake window system and
 * checks the panel's size and place, who has the keyboard and which leftovers are reset on
 * showing. The presenter, the staging center and the finder query are shared objects that outlive
 * a test, so SetUp puts them in a known state. Time moves through fake.advance(), and 0.3 takes a
 * test past a fade.
 */
#include "fake_window_platform.h"
#include "panels/quick_panel.h"
#include "panels/window_presenter.h"
#include "producer/staging_center.h"
#include "runner_fixture.h"
#include "zoomlink/people_finder_query.h"

#include <gtest/gtest.h>
#include <QLabel>

namespace larkspan {
namespace {

const QString quick = QStringLiteral("quick");

// The controller on a registry over the fake window system; the content records the style it
// was built in.
class QuickPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WindowPresenter::installShared(fake.services());
        // One entry is added per build, so the length of built counts the builds and each value
        // tells the style used.
        QuickPanel::setContent([this](ActionRunner&, bool compact) {
            built << compact;
            return new QLabel(QStringLiteral("panel"));
        });
        // The hide at the end of the preload test must hand the keyboard back to this same window.
        fake.windows->active = 0x5a001; // the meeting has the keyboard
        StagingCenter::shared().setPanelShowsAll(false);
        PeopleFinderQuery::shared().setOpen(false);
        PeopleFinderQuery::shared().setQuery({});
    }
    void TearDown() override
    {
        // The content function captures this fixture, so it has to go before the fixture does. The
        // members are still alive here, as they are destroyed after TearDown.
        QuickPanel::setContent({});
        WindowPresenter::installShared(fake.services());
        h.settle();
    }

    WindowPresenter& presenter() { return WindowPresenter::shared(); }
    QWidget* panel() { return presenter().window(quick); }
    void setStyle(const QString& style)
    {
        h.changeSettings([&](AppSettings& s) { s.quickPanelStyle = style; });
    }

    testing::FakeWindowPlatform fake;
    testing::RunnerHarness h;
    QList<bool> built;
};

// Just the exact word "floating" gives the floating style; an empty, unknown or differently
// capitalised value falls back to the edge style. The second half checks that a toggle uses the
// setting: x is (1440 - 400) / 2 = 520, which centers the panel.
TEST_F(QuickPanelTest, StyleValuesGiveSizeAnchorAndCompact)
{
    struct Case {
        QString value;
        QuickPanel::Style style;
    };
    const QuickPanel::Style edge { QSize(240, 160), WindowAnchor::rightEdge, true };
    const Case cases[] = { { QStringLiteral("floating"), { QSize(400, 200), WindowAnchor::center, false } },
        { QStringLiteral("edge"), edge }, { QString(), edge }, { QStringLiteral("x"), edge },
        { QStringLiteral("Floating"), edge } };
    for (const Case& c : cases)
        EXPECT_EQ(QuickPanel::style(c.value), c.style) << c.value.toStdString();

    setStyle(QStringLiteral("floating"));
    QuickPanel::toggle(*h.runner);
    fake.advance(0.3);
    EXPECT_EQ(built, QList<bool> { false });
    EXPECT_EQ(panel()->width(), 400);
    EXPECT_EQ(panel()->x(), (1440 - 400) / 2);
}

TEST_F(QuickPanelTest, PreloadBuildsHiddenAndTheFirstToggleShowsWithTheKeyboard)
{
    QuickPanel::preload(*h.runner);
    ASSERT_NE(panel(), nullptr);
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_EQ(built, QList<bool> { true });
    EXPECT_EQ(panel()->size(), QSize(240, 160));

    // Each value is moved away from its reset state first, because the order below is recorded
    // from change signals.
    h.runner->setLastStatus(QStringLiteral("Chat not found"));
    StagingCenter::shared().setPanelShowsAll(true);
    PeopleFinderQuery::shared().setQuery(QStringLiteral("Ann"));
    PeopleFinderQuery::shared().setOpen(true);

    // The resets run in order, each before the panel shows.
    QStringList order;
    // Declared after order, so it is destroyed first and no connection is left that could write to
    // a dead list.
    QObject context; // the connections end with the test
    // A bare name in the list means the panel was still hidden and a refresh was already under
    // way; either one failing adds a suffix and breaks the comparison.
    auto note = [&](const QString& what) {
        order << what + (presenter().isVisible(quick) ? QStringLiteral("(shown)") : QString())
                + (h.runner->refreshInFlight() ? QString() : QStringLiteral("(no refresh)"));
    };
    QObject::connect(
        h.runner.get(), &ActionRunner::lastStatusChanged, &context, [&] { note(QStringLiteral("status")); });
    QObject::connect(&StagingCenter::shared(), &StagingCenter::panelShowsAllChanged, &context,
        [&] { note(QStringLiteral("all")); });
    QObject::connect(&PeopleFinderQuery::shared(), &PeopleFinderQuery::openChanged, &context,
        [&] { note(QStringLiteral("open")); });
    QObject::connect(&PeopleFinderQuery::shared(), &PeopleFinderQuery::queryChanged, &context,
        [&] { note(QStringLiteral("query")); });

    QuickPanel::toggle(*h.runner);
    EXPECT_EQ(order, (QStringList { "status", "all", "open", "query" }));
    EXPECT_EQ(h.runner->lastStatus(), QString());
    EXPECT_TRUE(presenter().isVisible(quick));
    EXPECT_EQ(fake.windows->activated.last(), panel()->winId());
    fake.advance(0.3);
    EXPECT_TRUE(presenter().isKey(quick));
    EXPECT_EQ(built.size(), 1) << "shows reuse the preloaded view";

    QuickPanel::toggle(*h.runner);
    fake.advance(0.3);
    EXPECT_FALSE(presenter().isVisible(quick));
    EXPECT_EQ(fake.windows->activated.last(), platform::NativeWindow(0x5a001))
        << "the meeting gets the keyboard back";
}

// Surfacing starts a refresh and resets panelShowsAll, but leaves the status and the finder's
// query alone, unlike a toggle that shows the panel.
TEST_F(QuickPanelTest, SurfaceShowsWithoutTheKeyboardAndTogglesThenTakeIt)
{
    h.runner->setLastStatus(QStringLiteral("Chat not found"));
    StagingCenter::shared().setPanelShowsAll(true);
    PeopleFinderQuery::shared().setQuery(QStringLiteral("Ann"));
    PeopleFinderQuery::shared().setOpen(true);

    QuickPanel::surface(*h.runner);
    EXPECT_TRUE(h.runner->refreshInFlight());
    fake.advance(0.3);
    EXPECT_TRUE(presenter().isVisible(quick));
    EXPECT_TRUE(panel()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(fake.windows->activated.isEmpty());
    // The offscreen platform activates every window it shows; the meeting takes the keyboard back.
    QWidget meeting;
    meeting.show();
    meeting.activateWindow();
    fake.advance(0.05);
    ASSERT_FALSE(presenter().isKey(quick));
    EXPECT_FALSE(StagingCenter::shared().panelShowsAll());
    EXPECT_EQ(h.runner->lastStatus(), QStringLiteral("Chat not found"));
    EXPECT_TRUE(PeopleFinderQuery::shared().open());
    EXPECT_EQ(PeopleFinderQuery::shared().query(), QStringLiteral("Ann"));

    // Surfacing again while it shows changes nothing.
    StagingCenter::shared().setPanelShowsAll(true);
    QuickPanel::surface(*h.runner);
    EXPECT_TRUE(StagingCenter::shared().panelShowsAll());

    // On screen but not key: the first toggle makes it key and keeps it; the second hides it.
    QuickPanel::toggle(*h.runner);
    fake.advance(0.3);
    EXPECT_TRUE(presenter().isVisible(quick));
    // The whole list is compared: one entry means that surfacing activated nothing and the toggle
    // activated the panel once.
    EXPECT_EQ(fake.windows->activated, QList<platform::NativeWindow> { panel()->winId() });
    EXPECT_EQ(h.runner->lastStatus(), QStringLiteral("Chat not found")) << "making it key resets nothing";
    QuickPanel::toggle(*h.runner);
    fake.advance(0.3);
    EXPECT_FALSE(presenter().isVisible(quick));
}

// A panel that is fading out counts as hidden for toggle: it comes back through the full show
// path, and the cleared status proves the resets ran. Advancing past the fade's end then shows
// that the earlier hide no longer takes effect.
TEST_F(QuickPanelTest, ToggleDuringTheFadeShowsItAgainWithTheResets)
{
    QuickPanel::toggle(*h.runner);
    fake.advance(0.3);
    QuickPanel::toggle(*h.runner);
    fake.advance(0.05); // fading out
    ASSERT_TRUE(presenter().isHiding(quick));
    h.runner->setLastStatus(QStringLiteral("Chat not found"));
    QuickPanel::toggle(*h.runner);
    EXPECT_EQ(h.runner->lastStatus(), QString());
    fake.advance(0.3);
    EXPECT_TRUE(presenter().isVisible(quick));
}

// The style is read when the view is built, so a second preload keeps the 240 wide panel even
// though the setting has changed. After invalidate() there is no window until the next preload or
// show, so a pointer from panel() must not be kept across it.
TEST_F(QuickPanelTest, InvalidateThenPreloadRebuildsInTheNewStyle)
{
    QuickPanel::preload(*h.runner);
    setStyle(QStringLiteral("floating"));
    QuickPanel::preload(*h.runner);
    EXPECT_EQ(built, QList<bool> { true }) << "without invalidate the old view stays";
    EXPECT_EQ(panel()->width(), 240);

    QuickPanel::invalidate();
    EXPECT_EQ(panel(), nullptr);
    QuickPanel::preload(*h.runner);
    EXPECT_EQ(built, (QList<bool> { true, false }));
    EXPECT_EQ(panel()->width(), 400);
    QuickPanel::toggle(*h.runner);
    fake.advance(0.3);
    EXPECT_EQ(panel()->x(), (1440 - 400) / 2);
}

} // namespace
} // namespace larkspan
