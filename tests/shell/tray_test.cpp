/*
 * Checks the tray icon and its menu: which form the icon takes, how it is drawn, what the menu's
 * entries say and what they set off. The TrayIconForm tests work on plain values and rendered
 * images. The TrayTest fixture puts a Tray over a RunnerHarness, where sends reach the harness's
 * engine, panel requests reach h.ui and the remaining actions add a word to `called`. Entries are
 * found by their drawn title and triggered, and h.settle() must run before a test looks at what
 * the engine was sent.
 */
#include "endpoint/appcast.h"
#include "engine/preset_store.h"
#include "meeting/question_radar.h"
#include "runner_fixture.h"
#include "scoped_appearance.h"
#include "screenshot.h"
#include "shell/tray.h"
#include "ui/brand.h"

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

// A success outranks unanswered questions: the first row has both and expects the count dropped to
// 0, hence the bare tool tip. Without a success, the 12 survives into both the form and the tool
// tip.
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
        { true, 3, { K::succeeded, 0 }, "checkmark", "Larkspan" },
        { false, 12, { K::questions, 12 }, "", "Larkspan — 12" },
        { false, 0, { K::glyph, 0 }, "", "Larkspan" },
    };
    for (const auto& c : cases) {
        const TrayIconForm form = TrayIconForm::of(c.succeeded, c.unanswered);
        EXPECT_EQ(form, c.expected);
        EXPECT_EQ(form.symbol(), c.symbol);
        EXPECT_EQ(form.toolTip(), c.toolTip);
    }
}

// The tile's colour, averaged over its opaque pixels.
QColor tileColour(const QImage& icon)
{
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            // White (255, 255, 255) has no lead of blue over red and drops out, and the alpha test
            // drops the blended pixels at the tile's rounded or smoothed edges.
            const QColor c = icon.pixelColor(x, y);
            // The tile itself: opaque and violet (the white bubble and the overlays left out).
            if (c.alpha() == 255 && c.blue() > c.red() + 60) {
                r += c.redF(), g += c.greenF(), b += c.blueF();
                ++n;
            }
        }
    // With no matching pixel the result is an invalid colour instead of a division by zero, which
    // is why the caller asserts isValid() first.
    return n ? QColor::fromRgbF(float(r / n), float(g / n), float(b / n)) : QColor();
}

// The icon is the same on any tray, so its tile must stand out on black, white and the greys
// between that trays use; its states change only the lower right corner.
TEST(TrayIconForm, OneFullColourIconReadsOnLightAndDarkTrays)
{
    // The fixed positions further down, pixel (6, 6) and the quarter from 16 to 31, assume this
    // size of 32.
    const QImage plain = trayIconImage({ TrayIconForm::Kind::glyph, 0 }, 32);
    const QColor tile = tileColour(plain);
    ASSERT_TRUE(tile.isValid());
    // Black and white are both in the list, so neither a very dark nor a very light tile can pass.
    for (const QColor& bar : { QColor(Qt::black), QColor(36, 36, 38), QColor(48, 48, 48),
             QColor(236, 236, 236), QColor(246, 245, 244), QColor(Qt::white) })
        EXPECT_GE(Brand::contrast(tile, bar), 3.0) << bar.name().toStdString();
    // The bubble is measured against both tile colours, since the average in `tile` could hide one
    // end that is too light for white.
    for (const QColor& edge : { trayTileTop(), trayTileBottom() })
        EXPECT_GE(Brand::contrast(Qt::white, edge), 3.0) << "the bubble on the tile";

    const QImage counted = trayIconImage({ TrayIconForm::Kind::questions, 7 }, 32);
    const QImage checked = trayIconImage({ TrayIconForm::Kind::succeeded, 0 }, 32);
    EXPECT_EQ(plain.pixelColor(6, 6), counted.pixelColor(6, 6)); // the top left is the plain icon
    EXPECT_EQ(plain.pixelColor(6, 6), checked.pixelColor(6, 6));
    // The overlays' colours, counted in the lower right quarter.
    const auto count = [](const QImage& image, auto isColour) {
        int n = 0;
        // Rows and columns 16 to 31 make 256 pixels, so the limit of 30 used below asks for a
        // little under an eighth of the quarter.
        for (int y = 16; y < 32; ++y)
            for (int x = 16; x < 32; ++x)
                n += isColour(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    // The wanted channel must lead clearly, so white and greys, whose channels are equal, count as
    // neither. Green needs a smaller lead over blue than over red, which lets in a bluish green:
    // (40, 190, 130) passes, as 190 > 100 and 190 > 170.
    const auto red = [](const QColor& c) { return c.red() > c.blue() + 80 && c.red() > c.green() + 80; };
    const auto green = [](const QColor& c) { return c.green() > c.red() + 60 && c.green() > c.blue() + 40; };
    EXPECT_GT(count(counted, red), 30) << "a red pill";
    EXPECT_GT(count(checked, green), 30) << "a green disc";
    // The control for both colour tests: neither catches a pixel of the plain icon, so the counts
    // above come from the overlays alone.
    EXPECT_EQ(count(plain, red) + count(plain, green), 0);
    // The number is part of the picture, so 128 must not be drawn like 7.
    EXPECT_NE(trayIconImage({ TrayIconForm::Kind::questions, 128 }, 32), counted);
}

// The radar is built from radarClock, so the clock has to be declared before it. A Tray made by
// makeTray() refers back to this fixture through its callbacks and must not outlive it; the tests
// keep it in a local variable.
struct TrayTest : ::testing::Test {
    RunnerHarness h;
    ManualClock radarClock;
    QuestionRadar radar { radarClock };
    QStringList called;
    // The tray reads this through a lambda at each call, so a test can change the time by
    // assigning to it.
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

    // An entry's title as the menu draws it: "&&" is one "&", the key hint is in its own column.
    static QString title(const QAction* a) { return a->text().section(u'\t', 0, 0).replace("&&", "&"); }

    // A heading is told by being both disabled and bold, and gets brackets; a disabled entry in
    // normal weight does not. Submenus are not entered, so "Host controls" appears as a single
    // line.
    static QStringList texts(const QMenu& menu)
    {
        QStringList out;
        for (QAction* a : menu.actions()) {
            const bool heading = !a->isEnabled() && a->font().bold();
            out << (a->isSeparator() ? QStringLiteral("---") : heading ? "[" + title(a) + "]" : title(a));
        }
        return out;
    }

    // Searches depth first in menu order and enters submenus, so "Lock meeting" is found although
    // texts() does not list it. The null result is also used to show that an entry is absent.
    static QAction* find(const QMenu& menu, const QString& text)
    {
        for (QAction* a : menu.actions()) {
            if (title(a) == text)
                return a;
            if (a->menu()) {
                if (QAction* inner = find(*a->menu(), text))
                    return inner;
            }
        }
        return nullptr;
    }
};

// A long failure sentence as the last status keeps the menu its usual width; the whole
// sentence is in the line's tooltip.
TEST_F(TrayTest, ALongStatusLineIsCutToTheMenusWidth)
{
    // 15 + 40 + 3 + 200 = 258 characters, far more than a menu line should show.
    const QString sentence
        = QStringLiteral("Couldn't send: ") + QString(40, u'x') + QStringLiteral(" — ") + QString(200, u'y');
    // The failure comes from the engine, so the status line is made by a real send and not set by
    // hand.
    h.engines.zoom->setSendResult(EngineResult::failure(ResultCode::sendFailed, sentence));
    h.runner->sendPreset("hello");
    h.settle();
    // Takes the harness clock's wall time, so that the tray and the harness agree on the time when
    // the status line is built.
    now = h.clock.wallNow();
    auto tray = makeTray();
    tray->rebuildMenu();
    // Looked up by its beginning, because find() compares whole titles and this one is expected to
    // be cut.
    QAction* line = nullptr;
    for (QAction* a : tray->menu().actions())
        if (a->text().startsWith(QStringLiteral("Couldn't send")))
            line = a;
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->text().endsWith(QStringLiteral("…")));
    EXPECT_EQ(line->toolTip(), sentence);
    EXPECT_LT(tray->menu().sizeHint().width(), 480);
}

TEST_F(TrayTest, TheMenuCallsWhatItsItemsName)
{
    auto tray = makeTray();
    QMenu& menu = tray->menu();
    // Compared without a call to rebuildMenu(): a new tray's menu already has its entries.
    EXPECT_EQ(texts(menu),
        QStringList(
            { "[Send to chat]", "Hello", "Break", "---", "Host controls", "---", "Checking for meetings…",
                "Quick Panel", "Search your vault…", "About Larkspan", "Settings…", "Quit Larkspan" }));
    EXPECT_FALSE(find(menu, "Checking for meetings…")->isEnabled());
    EXPECT_EQ(find(menu, "Quick Panel")->text(), "Quick Panel\tCtrl+Alt+S");
    EXPECT_TRUE(find(menu, "Quick Panel")->shortcut().isEmpty()); // the hotkey is global, not the menu's

    // Two different routes into the engine: the preset ends up in sent(), the host control in
    // performed(). Neither is looked at before settle().
    find(menu, "Hello")->trigger();
    find(menu, "Lock meeting")->trigger();
    h.settle();
    ASSERT_EQ(h.engines.zoom->sent().size(), 1);
    EXPECT_EQ(h.engines.zoom->sent()[0].text, "  Hi all 👋🏽 ");
    EXPECT_EQ(h.engines.zoom->performed(), QList<HostAction>({ HostAction::lockOn }));

    // These two go to the application's interface, the three after them to the TrayActions
    // callbacks, so each group is checked against its own record.
    find(menu, "Quick Panel")->trigger();
    find(menu, "Search your vault…")->trigger();
    EXPECT_EQ(h.ui->calls, QStringList({ "toggleQuickPanel", "toggleCommandBar" }));
    find(menu, "About Larkspan")->trigger();
    find(menu, "Settings…")->trigger();
    find(menu, "Quit Larkspan")->trigger();
    EXPECT_EQ(called, QStringList({ "about", "settings", "quit" }));
}

TEST_F(TrayTest, LabelsReadAsTypedAndKeysAsEverywhereElse)
{
    // The second title already holds two ampersands, so escaping must give four; with fewer, the
    // menu would draw less than was typed.
    h.store->setPresets({ { "qa", "Q&A time", "Questions?" }, { "tips", "Tips && tricks", "Read on" },
        { "hi", "Say <b>hi</b> & wave", "Hi!" } });
    h.changeSettings([](AppSettings& s) {
        s.panelHotkeyKey = "j";
        s.panelHotkeyMods = { ShortcutModifier::control, ShortcutModifier::shift };
    });
    auto tray = makeTray();
    // Entry 0 is the "Send to chat" heading, so the presets start at index 1.
    QMenu& menu = tray->menu();
    // Doubled, so no letter becomes an accelerator that sends the message when pressed.
    EXPECT_EQ(menu.actions()[1]->text(), "Q&&A time");
    EXPECT_EQ(menu.actions()[2]->text(), "Tips &&&& tricks");
    EXPECT_EQ(menu.actions()[3]->text(), "Say <b>hi</b> && wave");
    EXPECT_EQ(find(menu, "Quick Panel")->text(), "Quick Panel\tSuper+Shift+J");
    EXPECT_EQ(find(menu, "Settings…")->text(), "Settings…\tCtrl+,");
    // Meta is Qt's own name for the Super key in key sequence text; finding it would mean a hint
    // was not worded like the others.
    for (QAction* a : menu.actions())
        EXPECT_FALSE(a->text().contains("Meta")) << a->text().toStdString();

    find(menu, "Q&A time")->trigger();
    h.settle();
    ASSERT_EQ(h.engines.zoom->sent().size(), 1);
    EXPECT_EQ(h.engines.zoom->sent()[0].text, "Questions?");
}

TEST_F(TrayTest, AnOpenMenuFollowsTheRunnerAndAClosedOneWaitsForItsNextShow)
{
    // Made before the runner changes, so whatever appears later has to come from a refresh and not
    // from the first build.
    auto tray = makeTray();
    QMenu& menu = tray->menu();
    h.runner->setLastStatus("Sent to Zoom chat");
    h.runner->setAvailableUpdate(QVariant::fromValue(Appcast { "2.0", "https://example.test/dl", {} }));
    EXPECT_EQ(find(menu, "Update to Larkspan 2.0…"), nullptr);

    // popup() returns at once, unlike exec(), so the test can go on changing things while the menu
    // is open.
    menu.popup(QPoint(10, 10));
    QApplication::processEvents();
    ASSERT_NE(find(menu, "Update to Larkspan 2.0…"), nullptr);
    // The menu is still open here, so the new label must appear without another show. Entries are
    // looked up again after each change, since a rebuild may replace the QAction objects.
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
    // Moving the harness clock by 1.3 is enough for the success to lapse, and pumpMain() then lets
    // the change through, with no real waiting.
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
        QWidget strip;
        strip.setAutoFillBackground(true);
        QPalette p = strip.palette();
        p.setColor(QPalette::Window, dark ? QColor(36, 36, 38) : QColor(236, 236, 236));
        strip.setPalette(p);
        auto* row = new QHBoxLayout(&strip);
        // Counts of one, two and three digits, to see how the badge copes with each width.
        const TrayIconForm forms[] = { { TrayIconForm::Kind::glyph, 0 }, { TrayIconForm::Kind::succeeded, 0 },
            { TrayIconForm::Kind::questions, 3 }, { TrayIconForm::Kind::questions, 12 },
            { TrayIconForm::Kind::questions, 128 } };
        // Two sizes of five forms put ten labels in one row. The layout already belongs to the
        // strip, so addWidget() makes the strip their parent and they are deleted with it.
        for (int size : { 22, 48 }) {
            for (const TrayIconForm& form : forms) {
                auto* label = new QLabel;
                label->setPixmap(QPixmap::fromImage(trayIconImage(form, size)));
                row->addWidget(label);
            }
        }
        EXPECT_FALSE(
            testing::saveScreenshot(&strip, "tray-icons-" + testing::Appearance::name(dark)).isEmpty());

        // Built inside the turn, so the menu is made and drawn under the appearance set above.
        auto tray = makeTray();
        tray->rebuildMenu();
        EXPECT_FALSE(
            testing::saveScreenshot(&tray->menu(), "tray-menu-" + testing::Appearance::name(dark)).isEmpty());
    }
}

} // namespace
} // namespace larkspan
