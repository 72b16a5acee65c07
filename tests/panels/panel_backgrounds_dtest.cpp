#include "compositor.h"
#include "fake_window_platform.h"
#include "panels/banner_view.h"
#include "panels/command_bar.h"
#include "panels/failure_hud.h"
#include "panels/hud_background.h"
#include "panels/window_presenter.h"
#include "runner_fixture.h"
#include "scoped_appearance.h"
#include "screen_pixels.h"
#include "x_display.h"

#include <gtest/gtest.h>
#include <optional>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>

namespace larkspan {
namespace {

using testing::Compositor;
using testing::eventually;

// A window as full of text as a document gets: dark glyphs on white over the screen, so whatever
// part of it a panel lies over has text in it.
class TextPage : public QWidget {
public:
    TextPage()
        : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        p.setColor(QPalette::WindowText, Qt::black);
        setPalette(p);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* text = new QLabel;
        QFont font = text->font();
        font.setPixelSize(11);
        font.setBold(true);
        text->setFont(font);
        const QString line = QStringLiteral("Welcome everyone — the worksheet is in the chat, breakout rooms "
                                            "open in five minutes, questions go to the Q&A panel. ")
                                 .repeated(3);
        QStringList lines;
        for (int i = 0; i < 70; ++i)
            lines << line.mid(i % 20);
        text->setText(lines.join(u'\n'));
        text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        // Cut at the window's edge: the lines run on past it, the window stays the screen's size.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        layout->addWidget(text);
        // All of the screen but its top-left corner, where the screen grabs' fence shows.
        setGeometry(QGuiApplication::primaryScreen()->geometry().adjusted(0, 8, 0, 0));
    }
};

// The pixels of the screen in `frame` that lie outside a rounded rectangle of `radius` drawn over
// it, with a margin for the edge's blending: what a see-through or cut corner must show of the
// window beneath.
QList<QPoint> outsideCorners(const QRect& frame, int radius)
{
    QList<QPoint> points;
    const QPoint corners[] = { frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight() };
    for (const QPoint& c : corners) {
        const int sx = c.x() == frame.left() ? 1 : -1;
        const int sy = c.y() == frame.top() ? 1 : -1;
        for (int dy = 0; dy < radius; ++dy) {
            for (int dx = 0; dx < radius; ++dx) {
                // The centre of the pixel, measured from the centre of the corner's arc.
                const double x = radius - (dx + 0.5), y = radius - (dy + 0.5);
                if (std::hypot(x, y) > radius + 1.5)
                    points << QPoint(c.x() + sx * dx, c.y() + sy * dy);
            }
        }
    }
    return points;
}

// How many of `points` differ on the screen from what the page showed there before.
int changedPixels(const QImage& before, const QImage& after, const QList<QPoint>& points)
{
    int changed = 0;
    for (const QPoint& p : points) {
        if (testing::colourDistance(QColor(before.pixel(p)), QColor(after.pixel(p))) > 24)
            ++changed;
    }
    return changed;
}

// The largest difference from the panel's fill over a band of the panel where it draws nothing
// of its own.
double furthestFromFill(const QImage& screen, const QRect& band, const QColor& fill)
{
    double furthest = 0;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x)
            furthest = std::max(furthest, testing::colourDistance(QColor(screen.pixel(x, y)), fill));
    }
    return furthest;
}

class PanelBackgrounds : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        if (composited()) {
            compositor.emplace();
            ASSERT_TRUE(compositor->running());
            ASSERT_TRUE(Compositor::drawsTheGrabs()) << "the grabs are not the compositor's picture";
        }
        // The pointer stays away from what is looked at.
        testing::xdotool({ QStringLiteral("mousemove"), QStringLiteral("1270"), QStringLiteral("790") });
        page.show();
        ASSERT_TRUE(eventually([&] { return page.windowHandle() && page.windowHandle()->isExposed(); }));
        screenBefore = testing::settledScreen(page.geometry());
    }
    void TearDown() override
    {
        page.close();
        compositor.reset();
    }

    // A window's frame in the page's pictures.
    QRect onPage(const QRect& global) const { return global.translated(-page.geometry().topLeft()); }
    // The page's part of the screen as it shows now, read back only around `frame` (the rest as
    // before).
    QImage settledAround(const QRect& frame)
    {
        const QRect area = frame.adjusted(-24, -24, 24, 24).intersected(screenBefore.rect());
        QImage screen = screenBefore.copy();
        QPainter(&screen).drawImage(
            area.topLeft(), testing::settledScreen(area.translated(page.geometry().topLeft())));
        return screen;
    }

    bool composited() const { return GetParam(); }
    QString mode() const { return composited() ? QStringLiteral("composited") : QStringLiteral("plain"); }

    std::optional<Compositor> compositor;
    TextPage page;
    QImage screenBefore;
};

// Over a page of text the command bar shows its own fill and nothing of the text beneath, and its
// corners are round: they show the page, never black.
TEST_P(PanelBackgrounds, TheCommandBarReadsCleanlyOverText)
{
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(testing::Appearance::name(dark).toStdString());
        testing::ScopedAppearance appearance(dark);
        testing::RunnerHarness harness;
        harness.changeSettings([](AppSettings& s) {
            s.producerAssets = { { "workbook", "Course workbook", "https://example.com/workbook", "", "" } };
        });
        harness.makeRunner();
        WindowPresenter presenter(WindowPresenter::defaultServices());
        CommandBarEvents events;
        CommandBar::installServices({ &presenter, &events, {}, {} });
        CommandBar::toggle(*harness.runner);
        QWidget* bar = presenter.window(CommandBar::id);
        ASSERT_TRUE(
            eventually([&] { return bar && bar->isVisible() && !presenter.isShowing(CommandBar::id); }));
        testing::settleFor(200);
        const QRect frame = onPage(bar->geometry());
        const QImage screen = settledAround(frame);
        testing::saveScreenPicture(screen.copy(frame.adjusted(-24, -24, 24, 24)),
            QStringLiteral("command-bar-over-text-%1-%2").arg(mode(), testing::Appearance::name(dark)));

        // The bands of padding along the left and the bottom edge, clear of the corners, lie over
        // text; they show the fill alone.
        const QRect left(frame.left() + 3, frame.top() + 14, 9, frame.height() - 28);
        const QRect bottom(frame.left() + 14, frame.bottom() - 11, frame.width() - 28, 8);
        for (const QRect& band : { left, bottom }) {
            ASSERT_GT(testing::inkIn(screenBefore, band, Qt::white).weight, 0) << "no text beneath";
            EXPECT_LE(furthestFromFill(screen, band, HUDBackground::fill(dark)), 6)
                << "the text beneath shows through the bar";
        }
        const QList<QPoint> corners = outsideCorners(frame, 12);
        ASSERT_FALSE(corners.isEmpty());
        EXPECT_EQ(changedPixels(screenBefore, screen, corners), 0) << "the corners are not see-through";

        CommandBar::toggle(*harness.runner);
        ASSERT_TRUE(eventually([&] { return !bar->isVisible(); }));
        CommandBar::resetForTests();
    }
}

// The banner's rounded corners show the page beneath, with a compositor and without one.
TEST_P(PanelBackgrounds, TheBannersCornersShowWhatLiesBeneath)
{
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(testing::Appearance::name(dark).toStdString());
        testing::ScopedAppearance appearance(dark);
        testing::FakeWindowPlatform fake;
        FailureHUD hud({ fake.mainAfter(), [&] { return fake.clock.now(); },
            [] { return std::optional<QRectF>(QGuiApplication::primaryScreen()->availableGeometry()); }, {},
            {} });
        hud.show(QStringLiteral("Couldn’t send “Welcome” — Zoom isn’t running."));
        fake.advance(0.5); // faded in
        BannerView* banner = hud.banner();
        ASSERT_NE(banner, nullptr);
        ASSERT_TRUE(
            eventually([&] { return banner->windowHandle() && banner->windowHandle()->isExposed(); }));
        const QRect frame = onPage(banner->geometry());
        const QImage screen = settledAround(frame);
        testing::saveScreenPicture(screen.copy(frame.adjusted(-24, -24, 24, 24)),
            QStringLiteral("banner-corners-%1-%2").arg(mode(), testing::Appearance::name(dark)));

        const QList<QPoint> corners = outsideCorners(frame, banner::radius);
        ASSERT_FALSE(corners.isEmpty());
        EXPECT_EQ(changedPixels(screenBefore, screen, corners), 0) << "the corners are not see-through";
        const QRect inside(frame.left() + 3, frame.top() + 14, 8, frame.height() - 28);
        EXPECT_LE(furthestFromFill(screen, inside, HUDBackground::fill(dark)), 6)
            << "the text beneath shows through the banner";
    }
}

// The opacity settings of picom's sample configuration, which desktops ship as their own: tooltips
// at 75 %, inactive windows at 80 %, shadows. Fading is left off, so a picture holds still.
constexpr char desktopPicomSettings[] = R"(shadow = true;
shadow-radius = 7;
shadow-offset-x = -7;
shadow-offset-y = -7;
fading = true;
fade-in-step = 0.03;
fade-out-step = 0.03;
inactive-opacity = 0.8;
frame-opacity = 0.7;
inactive-opacity-override = false;
mark-wmwin-focused = true;
mark-ovredir-focused = true;
detect-client-opacity = true;
wintypes:
{
  tooltip = { fade = true; shadow = true; opacity = 0.75; focus = true; full-shadow = false; };
  popup_menu = { opacity = 0.8; }
  dropdown_menu = { opacity = 0.8; }
};
)";

// A window of one plain colour over the screen, where the text page stood.
class PlainPage : public QWidget {
public:
    PlainPage()
        : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
        setGeometry(QGuiApplication::primaryScreen()->geometry().adjusted(0, 8, 0, 0));
    }
};

// The banner's inside on the screen, over whatever the page is: shown, faded in, held still.
QImage bannerOver(QWidget& page, const QString& pageName, bool dark, QRect& frame)
{
    page.show();
    EXPECT_TRUE(eventually([&] { return page.windowHandle() && page.windowHandle()->isExposed(); }));
    testing::settledScreen(page.geometry());
    // As the application shows it: in real time, fading in over 0.2 s.
    FailureHUD hud(FailureHUD::defaultServices());
    hud.show(QStringLiteral("Unknown message “warm-up” — it may have been deleted. Open Settings → Messages "
                            "to check."));
    testing::settleFor(600);
    BannerView* banner = hud.banner();
    EXPECT_TRUE(
        banner && eventually([&] { return banner->windowHandle() && banner->windowHandle()->isExposed(); }));
    if (!banner)
        return {};
    frame = banner->geometry();
    const QImage screen = testing::settledScreen(frame.adjusted(-24, -24, 24, 24));
    testing::saveScreenPicture(screen,
        QStringLiteral("banner-desktop-picom-over-%1-%2").arg(pageName, testing::Appearance::name(dark)));
    page.hide();
    return screen;
}

// With a desktop's own compositor settings the banner stays opaque: its inside, message and
// symbol included, is the same picture over a page of text as over a plain one. Nothing blurs
// behind our windows, so anything see-through would show the text beneath as ghost lines.
TEST(BannerWithADesktopsCompositor, ItsInsideIsTheSameOverTextAsOverAPlainPage)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("picom.conf"));
    {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(desktopPicomSettings);
    }
    Compositor compositor(config);
    ASSERT_TRUE(compositor.running());
    ASSERT_TRUE(Compositor::drawsTheGrabs()) << "the grabs are not the compositor's picture";
    testing::xdotool({ QStringLiteral("mousemove"), QStringLiteral("1270"), QStringLiteral("790") });
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(testing::Appearance::name(dark).toStdString());
        testing::ScopedAppearance appearance(dark);
        TextPage text;
        PlainPage plain;
        QRect overText, overPlain;
        const QImage a = bannerOver(text, QStringLiteral("text"), dark, overText);
        const QImage b = bannerOver(plain, QStringLiteral("plain"), dark, overPlain);
        ASSERT_FALSE(a.isNull());
        ASSERT_EQ(overText, overPlain);
        ASSERT_EQ(a.size(), b.size());
        // Inside the rounded shape, clear of its edge, whose blending with the page is the corners'.
        const QRect frame = overText.translated(-overText.topLeft() + QPoint(24, 24));
        const QRect innerFrame = frame.adjusted(2, 2, -2, -2);
        const QRegion inside = QRegion(HUDBackground::shape(innerFrame.size(), banner::radius - 2))
                                   .translated(innerFrame.topLeft());
        int differing = 0, pixels = 0;
        double furthest = 0;
        for (const QRect& r : inside) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                for (int x = r.left(); x <= r.right(); ++x) {
                    const double d = testing::colourDistance(QColor(a.pixel(x, y)), QColor(b.pixel(x, y)));
                    furthest = std::max(furthest, d);
                    differing += d > 4;

                    ++pixels;
                }
            }
        }
        EXPECT_GT(pixels, 2000);
        EXPECT_EQ(differing, 0) << "the page beneath shows through the banner (furthest " << furthest << ")";
        // And the inside is the banner's own fill, not a blend of it with the page.
        EXPECT_LE(testing::colourDistance(
                      QColor(a.pixel(frame.left() + 6, frame.center().y())), HUDBackground::fill(dark)),
            6);
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutACompositor, PanelBackgrounds, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "composited" : "plain"; });

} // namespace
} // namespace larkspan
