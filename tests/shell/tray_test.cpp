#include "endpoint/appcast.h"
#include "engine/preset_store.h"
#include "meeting/question_radar.h"
#include "runner_fixture.h"
#include "scoped_appearance.h"
#include "screenshot.h"
#include "shell/tray.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

namespace larkspan {
namespace {

using testing::RunnerHarness;

TEST(TrayIconForm, FirstMatchWins)
{
    using K = TrayIconForm::Kind;
    const struct {
        bool succeeded;
        int unanswered;
        TrayIconForm expected;
        const char* symbol;
        const char* toolTip;
    } cases[] = {
        { true, 3, { K::succeeded, 0 }, "checkmark.bubble.fill", "Larkspan" },
        { false, 12, { K::questions, 12 }, "questionmark.bubble.fill", "Larkspan — 12" },
        { false, 0, { K::glyph, 0 }, "", "Larkspan" },
    };
    for (const auto& c : cases) {
        const TrayIconForm form = TrayIconForm::of(c.succeeded, c.unanswered);
        EXPECT_EQ(form, c.expected);
        EXPECT_EQ(form.symbol(), c.symbol);
        EXPECT_EQ(form.toolTip(), c.toolTip);
    }
}

// The count's badge is drawn in the accent colour over the lower right of the bubble.
TEST(TrayIconForm, TheCountIsABadgeOnTheIcon)
{
    const QImage plain = trayIconImage({ TrayIconForm::Kind::questions, 0 }, 32, Qt::black);
    const QImage counted = trayIconImage({ TrayIconForm::Kind::questions, 7 }, 32, Qt::black);
    ASSERT_FALSE(counted.isNull());
    EXPECT_EQ(plain.pixelColor(4, 4), counted.pixelColor(4, 4)); // the bubble's top left is untouched
    const QColor corner = counted.pixelColor(30, 25);
    EXPECT_GT(corner.blue(), 150);
    EXPECT_NE(trayIconImage({ TrayIconForm::Kind::glyph, 0 }, 32, Qt::black), plain);
}

struct TrayTest : ::testing::Test {
    RunnerHarness h;
    ManualClock radarClock;
    QuestionRadar radar { radarClock };
    QStringList called;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);

    std::unique_ptr<Tray> makeTray()
    {
        TrayActions actions;
        actions.fixPermission = [this] { called << "fix"; };
        actions.offerUpdate = [this] { called << "update"; };
        actions.showAbout = [this] { called << "about"; };
        actions.showSettings = [this] { called << "settings"; };
        actions.quit = [this] { called << "quit"; };
        return std::make_unique<Tray>(*h.runner, radar, *h.ui, actions, [this] { return now; });
    }

    static QStringList texts(const QMenu& menu)
    {
        QStringList out;
        for (QAction* a : menu.actions())
            out << (a->isSeparator() ? (a->text().isEmpty() ? "---" : "[" + a->text() + "]") : a->text());
        return out;
    }

    static QAction* find(const QMenu& menu, const QString& text)
    {
        for (QAction* a : menu.actions()) {
            if (a->text() == text)
                return a;
            if (a->menu()) {
                if (QAction* inner = find(*a->menu(), text))
                    return inner;
            }
        }
        return nullptr;
    }
};

TEST_F(TrayTest, TheMenuCallsWhatItsItemsName)
{
    auto tray = makeTray();
    QMenu& menu = tray->menu();
    EXPECT_EQ(texts(menu),
        QStringList(
            { "[Send to chat]", "Hello", "Break", "---", "Host controls", "---", "Checking for meetings…",
                "Quick Panel", "Search your vault…", "About Larkspan", "Settings…", "Quit Larkspan" }));
    EXPECT_FALSE(find(menu, "Checking for meetings…")->isEnabled());
    EXPECT_EQ(find(menu, "Quick Panel")->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    EXPECT_TRUE(find(menu, "Quick Panel")->isShortcutVisibleInContextMenu());

    find(menu, "Hello")->trigger();
    find(menu, "Lock meeting")->trigger();
    h.settle();
    ASSERT_EQ(h.engines.zoom->sent().size(), 1);
    EXPECT_EQ(h.engines.zoom->sent()[0].text, "  Hi all 👋🏽 ");
    EXPECT_EQ(h.engines.zoom->performed(), QList<HostAction>({ HostAction::lockOn }));

    find(menu, "Quick Panel")->trigger();
    find(menu, "Search your vault…")->trigger();
    EXPECT_EQ(h.ui->calls, QStringList({ "toggleQuickPanel", "toggleCommandBar" }));
    find(menu, "About Larkspan")->trigger();
    find(menu, "Settings…")->trigger();
    find(menu, "Quit Larkspan")->trigger();
    EXPECT_EQ(called, QStringList({ "about", "settings", "quit" }));
}

TEST_F(TrayTest, AnOpenMenuFollowsTheRunnerAndAClosedOneWaitsForItsNextShow)
{
    auto tray = makeTray();
    QMenu& menu = tray->menu();
    h.runner->setLastStatus("Sent to Zoom chat");
    h.runner->setAvailableUpdate(QVariant::fromValue(Appcast { "2.0", "https://example.test/dl", {} }));
    EXPECT_EQ(find(menu, "Update to Larkspan 2.0…"), nullptr);

    menu.popup(QPoint(10, 10));
    QApplication::processEvents();
    ASSERT_NE(find(menu, "Update to Larkspan 2.0…"), nullptr);
    h.changeSettings([](AppSettings& s) { s.agentConnState = "connected"; });
    EXPECT_NE(find(menu, "Search your vault or ask your producer…"), nullptr);
    find(menu, "Update to Larkspan 2.0…")->trigger();
    EXPECT_EQ(called, QStringList({ "update" }));
    menu.hide();
}

TEST_F(TrayTest, TheIconShowsTheCheckMarkAfterASuccess)
{
    auto tray = makeTray();
    EXPECT_EQ(tray->form().kind, TrayIconForm::Kind::glyph);
    EXPECT_EQ(tray->icon().toolTip(), "Larkspan");
    h.runner->sendPreset("hello");
    h.settle();
    ASSERT_TRUE(h.runner->justSucceeded());
    EXPECT_EQ(tray->form().kind, TrayIconForm::Kind::succeeded);
    h.clock.advance(1.3);
    h.pumpMain();
    EXPECT_FALSE(h.runner->justSucceeded());
    EXPECT_EQ(tray->form().kind, TrayIconForm::Kind::glyph);
}

// The three forms of the icon on a light and a dark panel, and the menu, to look at.
TEST_F(TrayTest, Screenshots)
{
    h.runner->setLastStatus("Sent to Zoom chat");
    h.runner->setAvailableUpdate(QVariant::fromValue(Appcast { "2.0", "https://example.test/dl", {} }));
    for (bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        const QColor ink = dark ? Qt::white : Qt::black;
        QWidget strip;
        strip.setAutoFillBackground(true);
        QPalette p = strip.palette();
        p.setColor(QPalette::Window, dark ? QColor(36, 36, 38) : QColor(236, 236, 236));
        strip.setPalette(p);
        auto* row = new QHBoxLayout(&strip);
        const TrayIconForm forms[] = { { TrayIconForm::Kind::glyph, 0 }, { TrayIconForm::Kind::succeeded, 0 },
            { TrayIconForm::Kind::questions, 3 }, { TrayIconForm::Kind::questions, 12 },
            { TrayIconForm::Kind::questions, 128 } };
        for (int size : { 22, 48 }) {
            for (const TrayIconForm& form : forms) {
                auto* label = new QLabel;
                label->setPixmap(QPixmap::fromImage(trayIconImage(form, size, ink)));
                row->addWidget(label);
            }
        }
        EXPECT_FALSE(
            testing::saveScreenshot(&strip, "tray-icons-" + testing::Appearance::name(dark)).isEmpty());

        auto tray = makeTray();
        tray->rebuildMenu();
        EXPECT_FALSE(
            testing::saveScreenshot(&tray->menu(), "tray-menu-" + testing::Appearance::name(dark)).isEmpty());
    }
}

} // namespace
} // namespace larkspan
