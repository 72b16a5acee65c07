// The practice room on a real X server with a window manager: what the host types and what the
// producer sends back, as they happen on screen.
#include "engine/preset_store.h"
#include "producer/staging_center.h"
#include "producer/views/pending_row.h"
#include "producer/views/rehearsal_console.h"
#include "producer/views/staged_card.h"
#include "producer_views_fixture.h"
#include "screenshot.h"
#include "x_display.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>

namespace larkspan {
namespace {

using testing::TabFixture;
using testing::waitFor;
using testing::xdotool;

struct PracticeRoomDisplay : ::testing::Test {
    void open(RehearsalConsoleModel::Options options = {})
    {
        options.defaults = &f.h.defaults;
        room = std::make_unique<RehearsalConsole>(*f.h.runner, center, options);
        room->resize(600, 640);
        room->show();
        ASSERT_TRUE(testing::activated(room.get()));
    }
    // A practice ask answered with a draft, as the agent would.
    void draftFor(const QString& ask, const QString& reply)
    {
        center.dispatch(ask, QStringLiteral("true"), {}, true);
        testing::pumpMain();
        center.stage(reply, {}, {}, StagedKind::draft);
        testing::pumpMain();
    }
    void shootAs(const char* name)
    {
        room->resize(600, room->sizeHint().height());
        QApplication::processEvents();
        EXPECT_FALSE(testing::saveScreenshot(room.get(), name).isEmpty());
    }
    // The entry is on screen: shown, with room, and inside the part of the list that shows.
    static bool onScreen(const QWidget* w)
    {
        return w && w->isVisible() && w->height() > 0 && !w->visibleRegion().isEmpty();
    }

    TabFixture f;
    testing::RecordingProcessRunner processes;
    StagingCenter center { testing::stagingOn(processes) };
    std::unique_ptr<RehearsalConsole> room;
};

TEST_F(PracticeRoomDisplay, ReturnInTheAskFieldSendsTheAskAndLeavesTheDraft)
{
    QStringList asked;
    RehearsalConsoleModel::Options options;
    options.dispatch = [&](const QString& ask) { asked << ask; };
    draftFor(QStringLiteral("Find the slides"), QStringLiteral("Here are the slides"));
    open(options);
    ASSERT_EQ(room->findChildren<StagedCard*>().size(), 1);
    ASSERT_TRUE(room->findChildren<StagedCard*>()[0]->isNewest());

    QLineEdit* field = room->findChild<QLineEdit*>();
    field->setFocus();
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }));
    xdotool({ "type", "--delay", "20", "Post the poll" });
    xdotool({ "key", "Return" });
    ASSERT_TRUE(waitFor([&] { return !asked.isEmpty(); }));
    EXPECT_EQ(asked, QStringList { "Post the poll" });
    ASSERT_EQ(center.staged().size(), 1); // the draft was not approved
    EXPECT_TRUE(f.h.logLines().filter("approved").isEmpty()) << f.h.logLines().join('\n').toStdString();

    // Without a text field holding the keyboard, Return is the newest draft's again.
    room->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == room.get(); }));
    xdotool({ "key", "Return" });
    EXPECT_TRUE(waitFor([&] { return center.staged().isEmpty(); }));
}

TEST_F(PracticeRoomDisplay, AsksAndRepliesShowAsTheyArrive)
{
    open();
    center.dispatch(QStringLiteral("Find the slides"), QStringLiteral("true"), {}, true);
    testing::pumpMain();
    ASSERT_TRUE(waitFor([&] { return onScreen(room->findChild<PendingRow*>()); }));

    center.stage(
        QStringLiteral("Here are the slides: https://example.com/slides"), {}, {}, StagedKind::draft);
    testing::pumpMain();
    ASSERT_TRUE(waitFor([&] {
        auto* card = room->findChild<StagedCard*>();
        return onScreen(card) && card->visibleRegion().boundingRect().height() == card->height();
    }));
    shootAs("practice-room-live");
}

TEST_F(PracticeRoomDisplay, AnAskWhileTheProducerIsNotReadyShowsItsFailedRow)
{
    open(); // the interface's own road to the producer, which is not set up here
    QLineEdit* field = room->findChild<QLineEdit*>();
    field->setFocus();
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }));
    xdotool({ "type", "--delay", "20", "Find the slides" });
    xdotool({ "key", "Return" });
    ASSERT_TRUE(waitFor([&] { return onScreen(room->findChild<PendingRow*>()); }));
    const PendingRow* row = room->findChild<PendingRow*>();
    ASSERT_TRUE(row->instruction().failed.has_value());
    EXPECT_FALSE(row->instruction().failed->isEmpty());
    shootAs("practice-room-not-ready");
}

} // namespace
} // namespace larkspan
