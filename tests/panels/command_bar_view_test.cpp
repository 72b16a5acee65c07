/*
 * Runs the real view inside the real CommandBar on a fake window platform, from key press to
 * posted message. Settings are written first, then the bar is opened, and keys are sent through
 * the application so that the key monitor and the text field both take part. Results are read from
 * what the user would see, such as row titles, caption and window size, and from the recorded
 * effects and the fake engine's posts. Some tests also save pictures of the bar in light and dark.
 * The view exists once the bar has been opened, so open() comes before any use of it.
 */
#include "panels/bar_row.h"
#include "panels/command_bar.h"
#include "panels/command_bar_view.h"

#include "fake_window_platform.h"
#include "runner_fixture.h"
#include "scoped_appearance.h"
#include "screenshot.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

#include "vault/vault_logic.h"

namespace larkspan {
namespace {

// Several words here begin with "work", so that short text can bring up more than one row. The
// last item has no title, and the refund policy is plain text instead of an address.
const QList<Asset> vault {
    { "workbook", "Course workbook", "https://example.com/workbook", "", "" },
    { "refunds", "Refund policy", "Refunds are open for 30 days after the workshop, no questions asked.", "",
        "" },
    { "worksheet", "Worksheet for day two", "https://docs.example.com/worksheet-day-2", "", "" },
    { "bio", "", "I run workshops on writing for the web.", "", "" },
};

// The bar as the application shows it, on a fake window system, with its effects recorded.
class CommandBarViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        presenter = std::make_unique<WindowPresenter>(fake.services());
        CommandBar::installServices(
            { presenter.get(), &state, fake.mainAfter(), [this](ActionRunner& runner) {
                 CommandBarEffects e;
                 // Hiding goes through the real bar, so visibility, the dismissal count and the
                 // clearing of the field follow the real path. The other three effects are just
                 // recorded.
                 e.hideBar = [] { CommandBar::hide(); };
                 e.showFailure = [this](const QString& m) { done << "banner:" + m; };
                 e.openSettings = [this](SettingsTabTag tab) { done << "settings:" + settingsTabText(tab); };
                 e.ask = [this](const QString& q) { done << "ask:" + q; };
                 // The pointer is kept so that tests can look inside the view; it is null until
                 // the bar is first opened.
                 view = new CommandBarView(runner, state, e);
                 return view;
             } });
    }
    void TearDown() override { CommandBar::resetForTests(); }

    // Must run before open(), because the bar takes its index when it opens. Readiness switches
    // the command, the connection and the rehearsal together, while access is separate and the
    // skill is there either way.
    void setUp(bool withVault, bool ready, bool access = true)
    {
        harness.changeSettings([&](AppSettings& s) {
            s.producerAssets = withVault ? vault : QList<Asset> {};
            s.agentAccess = access;
            s.agentCommand = ready ? "my-agent" : "";
            s.agentConnState = ready ? "connected" : "untested";
            SkillConfig skill;
            skill.enabled = true;
            skill.triggers = { "find the link" };
            s.producerSkills = { skill };
            s.producerRehearsed = ready;
        });
    }

    void open()
    {
        CommandBar::toggle(*harness.runner);
        fake.advance(0.4);
    }

    QWidget* window() const { return presenter->window(CommandBar::id); }

    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
    {
        QWidget* target = QApplication::focusWidget();
        // When the focus is outside the bar, the key goes to the text field, or to the view itself
        // while the empty state hides the field.
        if (!target || target->window() != window())
            target = view->field()->isVisible() ? view->field() : static_cast<QWidget*>(view);
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        // Sent through the application and not straight to the widget, since event filters such as
        // the key monitor run just on that path.
        QApplication::sendEvent(target, &press);
        fake.advance(0.3);
    }
    void type(const QString& text)
    {
        // Each character is a key press of its own with no key code, which the line edit inserts
        // from its text. The search therefore runs on every partial word, as it does for a person
        // typing.
        view->field()->setFocus();
        for (const QChar c : text)
            key(0, Qt::NoModifier, QString(c));
    }

    QStringList rowTitles() const
    {
        QStringList titles;
        for (const BarRow* row : view->rows()) {
            // Asks whether the row would show if the view did, so hidden rows are left out and the
            // answer does not depend on the window being on screen. The selected row is marked
            // with "> ".
            if (row->isVisibleTo(view))
                titles << (row->row().selected ? "> " : "") + row->row().title;
        }
        return titles;
    }

    void shoot(const QString& name)
    {
        for (bool dark : { false, true }) {
            testing::ScopedAppearance appearance(dark);
            // Changes caused by the new appearance are delivered before the picture is taken.
            QApplication::sendPostedEvents();
            fake.advance(0.1);
            EXPECT_FALSE(testing::saveScreenshot(window(), "commandbar-" + name + (dark ? "-dark" : "-light"))
                             .isEmpty());
        }
    }

    testing::RunnerHarness harness;
    testing::FakeWindowPlatform fake;
    std::unique_ptr<WindowPresenter> presenter;
    CommandBarEvents state;
    CommandBarView* view = nullptr;
    QStringList done;
};

TEST_F(CommandBarViewTest, TypingSearchesTheArrowsChooseAndReturnPosts)
{
    setUp(true, true);
    open();
    ASSERT_TRUE(view->field()->isVisible());
    EXPECT_EQ(view->field()->placeholderText(), "Search your vault, or ask your producer…");
    EXPECT_EQ(view->caption()->text(),
        "Type a few letters of anything in your vault, or ask your producer · Esc closes");
    shoot("open");
    // Position and height are noted while the bar has no rows, to compare with after typing.
    const int top = window()->y();
    const int closedHeight = window()->height();

    type("workbook");
    EXPECT_EQ(rowTitles().first(), "> Course workbook");
    EXPECT_EQ(rowTitles().last(), "Ask your producer");
    // At least one hit and the producer row are showing by now, so the growth must exceed a single
    // row.
    EXPECT_GT(window()->height(), closedHeight + BarRow::rowHeight()) << "the panel grows with its rows";
    // The first letters may have matched more items than the whole word does, so an exact height
    // shows that the space of vanished rows is given back.
    EXPECT_EQ(window()->height(), view->sizeHint().height()) << "and shrinks when earlier results go";
    EXPECT_EQ(window()->y(), top) << "and keeps its top edge";
    EXPECT_EQ(window()->width(), 560);
    shoot("vault-row");

    // Down to the producer row and back, through the key monitor.
    for (int i = 0; i < 8; ++i)
        key(Qt::Key_Down);
    // Eight presses are more than the five rows that four items and the producer can make, and
    // Down stops at the last one.
    EXPECT_EQ(rowTitles().last(), "> Ask your producer");
    shoot("producer-row");
    key(Qt::Key_Up);
    EXPECT_NE(rowTitles().last(), "> Ask your producer");
    // Back to the producer row, so that the Return below asks instead of posting.
    key(Qt::Key_Down);

    key(Qt::Key_Return);
    EXPECT_EQ(done, QStringList { "ask:workbook" });
    EXPECT_FALSE(presenter->isVisible(CommandBar::id));
    EXPECT_EQ(state.dismissed(), 1);
    EXPECT_EQ(view->field()->text(), "") << "a dismissal clears the bar";

    // Opened again: Return posts the sure match through the runner.
    open();
    EXPECT_EQ(view->field()->text(), "");
    type("refund policy");
    EXPECT_EQ(view->caption()->text(),
        "Return posts it to the chat · ↑↓ to choose · Ctrl+Return asks your producer");
    key(Qt::Key_Return);
    harness.settle();
    ASSERT_EQ(harness.engines.zoom->sent().size(), 1);
    // Plain text is posted as its body alone, without the title.
    EXPECT_EQ(harness.engines.zoom->sent().first().text, vault[1].body);
    EXPECT_FALSE(presenter->isVisible(CommandBar::id));
}

TEST_F(CommandBarViewTest, EscClosesAndCtrlReturnAsks)
{
    setUp(true, true);
    open();
    type("slides for the break");
    key(Qt::Key_Escape);
    EXPECT_FALSE(presenter->isVisible(CommandBar::id));
    EXPECT_EQ(state.dismissed(), 1);
    // Esc closes the bar and drops the typed text without asking or posting anything.
    EXPECT_TRUE(done.isEmpty());

    open();
    type("workbook");
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(done, QStringList { "ask:workbook" });
    // The sure match was selected, yet Ctrl+Return went to the producer and nothing was posted.
    EXPECT_TRUE(harness.engines.zoom->sent().isEmpty());
}

TEST_F(CommandBarViewTest, AnEmptyVaultShowsWhatToSetUp)
{
    struct Case {
        const char* name;
        bool access;
        QString text;
        QStringList buttons;
        QString done; // what Return does
    };
    // Access decides the case. With it, the bar offers a second button and Return opens the
    // producer settings; without it, there is one button and Return opens the vault settings.
    const QList<Case> cases {
        { "empty-setup", true, "Point Larkspan at your AI", { "Open Vault", "Set up AI Producer" },
            "settings:producer" },
        { "empty-vault", false, "Your vault is empty", { "Open Vault" }, "settings:vault" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same view serves both rounds, so it has to pick up the changed access on its second
        // opening.
        setUp(false, false, c.access);
        done.clear();
        open();
        EXPECT_FALSE(view->field()->isVisible());
        EXPECT_EQ(view->emptyText()->text(), c.text);
        QStringList buttons;
        for (QPushButton* b : { view->openVaultButton(), view->setUpButton() }) {
            if (b->isVisible())
                buttons << b->text();
        }
        EXPECT_EQ(buttons, c.buttons);
        shoot(c.name);
        // The text field is hidden here, so Return has to work without it.
        key(Qt::Key_Return);
        EXPECT_EQ(done, QStringList { c.done });
        EXPECT_FALSE(presenter->isVisible(CommandBar::id));
    }
}

TEST_F(CommandBarViewTest, AnEmptyVaultWithAReadyProducerOffersTheAsk)
{
    setUp(false, true);
    open();
    EXPECT_EQ(view->field()->placeholderText(), "Ask your producer…");
    EXPECT_EQ(
        view->caption()->text(), "Return sends · the reply comes back as a draft to approve · Esc closes");
    type("find the workbook link");
    // With no hits the producer row is row 0, and a ready producer makes it the selected one.
    EXPECT_EQ(rowTitles(), QStringList { "> Ask your producer" });
    EXPECT_EQ(view->caption()->text(),
        "Not in your vault · Return asks your producer · the reply comes back as a draft");
    shoot("ask-only");
}

TEST_F(CommandBarViewTest, ClickingARowActsOnItAndRowsNeverTakeTheKeyboard)
{
    setUp(true, false);
    open();
    type("work");
    ASSERT_GE(view->rows().size(), 2);
    // A row that took the focus on a click would take the keyboard away from the text field.
    for (const BarRow* row : view->rows())
        EXPECT_EQ(row->focusPolicy(), Qt::NoFocus);
    // The second row is used because the first may already be selected, so the post shows that the
    // click decided. The id is copied before the click, which hides the bar and clears its rows.
    // With the producer not ready, each row is a vault item, so the lookup below finds it.
    const QString id = view->rows()[1]->row().id;
    view->rows()[1]->click();
    harness.settle();
    ASSERT_EQ(harness.engines.zoom->sent().size(), 1);
    const auto item = std::find_if(vault.begin(), vault.end(), [&](const Asset& a) { return a.id == id; });
    EXPECT_EQ(harness.engines.zoom->sent().first().text, vaultLogic::chatText(*item));
}

} // namespace
} // namespace larkspan
