#include "manual_motion.h"
#include "screenshot.h"
#include "ui/brand.h"
#include "ui/edit_button.h"
#include "ui/panel_icon_button.h"
#include "ui/panel_text_target.h"
#include "ui/quick_row_button.h"
#include "ui/typography.h"
#include "widget_events.h"

#include <gtest/gtest.h>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace larkspan {
namespace {

using testing::Appearance;

// What the widget itself paints (children included), on a transparent ground.
QImage paintOf(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    widget->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    p.end();
    return image;
}

// Colours compared as stored: each channel within rounding (and a smoothed scale's blending).
void expectColor(const QColor& seen, const QColor& expected)
{
    EXPECT_NEAR(seen.red(), expected.red(), 3);
    EXPECT_NEAR(seen.green(), expected.green(), 3);
    EXPECT_NEAR(seen.blue(), expected.blue(), 3);
    EXPECT_NEAR(seen.alphaF(), expected.alphaF(), 0.01);
}

// The most opaque pixel's colour in the middle of the image: the glyph's ink.
QColor ink(const QImage& image)
{
    QColor best(Qt::transparent);
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
        for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > best.alpha())
                best = c;
        }
    }
    return best;
}

TEST(PanelIconButton, HoverFillsTheSquareAndBrightensAnUntintedSymbol)
{
    Appearance light(false);
    PanelIconButton plain(QStringLiteral("xmark"), QStringLiteral("Close — Esc"));
    EXPECT_EQ(plain.size(), QSize(26, 26));
    EXPECT_EQ(plain.toolTip(), QStringLiteral("Close — Esc"));

    const QImage idle = paintOf(&plain);
    EXPECT_EQ(idle.pixelColor(2, 13).alpha(), 0); // the square is clear
    EXPECT_NEAR(ink(idle).alphaF(), 0.72, 0.03); // secondary

    testing::hoverEnter(&plain);
    const QImage hovered = paintOf(&plain);
    expectColor(hovered.pixelColor(2, 13), Brand::color(BrandRole::hoverFill, false));
    EXPECT_GT(ink(hovered).alphaF(), 0.95); // primary
    testing::hoverLeave(&plain);
    EXPECT_EQ(paintOf(&plain).pixelColor(2, 13).alpha(), 0);

    const QColor red = Typography::system(SystemColor::red, false);
    PanelIconButton tinted(QStringLiteral("circle.fill"), 8, red, QStringLiteral("Status"));
    EXPECT_EQ(ink(paintOf(&tinted)).rgb(), red.rgb());
    testing::hoverEnter(&tinted);
    EXPECT_EQ(ink(paintOf(&tinted)).rgb(), red.rgb());
}

// A change of appearance recolours a button that is already on screen: nothing is kept from
// the palette the button was made under.
TEST(PanelIconButton, AnAppearanceChangeRecoloursAnOpenButton)
{
    Appearance light(false);
    PanelIconButton button(QStringLiteral("xmark"), QStringLiteral("Close — Esc"));
    button.show();
    testing::hoverEnter(&button);
    expectColor(paintOf(&button).pixelColor(2, 13), Brand::color(BrandRole::hoverFill, false));
    {
        Appearance dark(true);
        QCoreApplication::sendPostedEvents();
        expectColor(paintOf(&button).pixelColor(2, 13), Brand::color(BrandRole::hoverFill, true));
        EXPECT_GT(ink(paintOf(&button)).lightness(), 200); // white ink on dark
    }
}

TEST(PanelIconButton, TheWholeRoundedSquareClicksButNotItsCorners)
{
    PanelIconButton button(QStringLiteral("gearshape"), QStringLiteral("Panel settings"));
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    testing::click(&button, { 2, 13 }); // on the square, far from the glyph
    testing::click(&button, { 24, 24 }); // inside the rounded corner
    EXPECT_EQ(clicks, 2);
    testing::click(&button, { 0.2, 0.2 }); // outside the rounded corner
    EXPECT_EQ(clicks, 2);
}

TEST(EditButton, FaceDarkensUnderThePointerOnlyWhenEnabled)
{
    Appearance light(false);
    EditButton add(QStringLiteral("plus"), QStringLiteral("Add a message"));
    EXPECT_EQ(add.size(), QSize(28, 24));
    EXPECT_TRUE(add.isEnabled());
    EXPECT_EQ(add.toolTip(), QStringLiteral("Add a message"));
    EXPECT_EQ(add.accessibleName(), QStringLiteral("Add a message"));

    const QPoint face(3, 12);
    EXPECT_NEAR(paintOf(&add).pixelColor(face).alphaF(), 0.06, 0.01);
    testing::hoverEnter(&add);
    EXPECT_NEAR(paintOf(&add).pixelColor(face).alphaF(), 0.14, 0.01);

    EditButton remove(
        QStringLiteral("minus"), QStringLiteral("Delete the selected message"), nullptr, 40, 30);
    EXPECT_EQ(remove.size(), QSize(40, 30));
    remove.setEnabled(false);
    int clicks = 0;
    QObject::connect(&remove, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    const QImage before = paintOf(&remove);
    testing::hoverEnter(&remove);
    EXPECT_EQ(paintOf(&remove), before); // hovering a disabled button changes nothing
    testing::click(&remove, { 20, 15 });
    EXPECT_EQ(clicks, 0);
    // The whole face at 40 %: the symbol's ink too.
    EXPECT_NEAR(ink(before).alphaF(), 0.4, 0.03);
    EXPECT_NEAR(before.pixelColor(3, 15).alphaF(), 0.06 * 0.4, 0.01);
}

class QuickRowButtonMotion : public ::testing::TestWithParam<bool> { };

// The press shows the accent at once and shrinks the row to 0.98 over a tenth of a second (at
// once with Reduce Motion); a release outside fires nothing and the row grows back.
TEST_P(QuickRowButtonMotion, PressShowsTheAccentAndShrinksAndAReleaseOutsideFiresNothing)
{
    const bool reduce = GetParam();
    ManualClock clock;
    Appearance light(false);
    QuickRowButton row;
    row.setMotion(testing::manualMotion(clock, reduce));
    row.row()->addWidget(new QLabel(QStringLiteral("Welcome everyone")));
    row.resize(300, row.sizeHint().height());
    row.show();
    EXPECT_EQ(row.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    int clicks = 0;
    QObject::connect(&row, &QAbstractButton::clicked, [&clicks] { ++clicks; });

    testing::hoverEnter(&row);
    expectColor(paintOf(&row).pixelColor(280, row.height() / 2), Brand::color(BrandRole::hoverFill, false));

    testing::press(&row, { 290, 10 }); // the empty right end
    EXPECT_TRUE(row.isDown());
    QColor pressedFill = Brand::color(BrandRole::accent, false);
    pressedFill.setAlphaF(0.25f);
    bool seenShrinking = false;
    testing::stepFrames(clock, 0.2, [&] { seenShrinking |= row.scale() > 0.9801 && row.scale() < 0.9999; });
    EXPECT_EQ(seenShrinking, !reduce);
    EXPECT_DOUBLE_EQ(row.scale(), 0.98);
    const QImage pressed = paintOf(&row);
    expectColor(pressed.pixelColor(row.width() / 2 + 100, row.height() / 2), pressedFill);
    // Shrunk about its centre: the outermost column is left clear.
    EXPECT_EQ(pressed.pixelColor(row.width() - 1, row.height() / 2).alpha(), 0);

    testing::mouse(&row, QEvent::MouseMove, { 320, 10 });
    testing::release(&row, { 320, 10 });
    EXPECT_EQ(clicks, 0);
    testing::stepFrames(clock, 0.2);
    EXPECT_DOUBLE_EQ(row.scale(), 1.0);

    // A click on the label inside the row reaches the row.
    QLabel* label = row.findChild<QLabel*>();
    testing::click(label, { 2, 2 });
    EXPECT_EQ(clicks, 1);
}

INSTANTIATE_TEST_SUITE_P(ReduceMotion, QuickRowButtonMotion, ::testing::Values(false, true),
    [](const auto& info) { return info.param ? "ReduceMotionOn" : "MotionOn"; });

TEST(PanelTextTarget, ThePaddingClicksTheButtonAndTheRoundedCornersDoNot)
{
    auto* button = new QPushButton(QStringLiteral("Choose items…"));
    button->setFlat(true);
    std::unique_ptr<PanelTextTarget> target(panelTextTarget(button));
    target->resize(target->sizeHint());
    target->layout()->activate();
    EXPECT_EQ(target->width(), button->width() + 12);
    EXPECT_EQ(target->height(), button->height() + 8);
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    testing::click(target.get(), { 3, target->height() / 2.0 }); // left padding
    testing::click(target.get(), { target->width() / 2.0, 1 }); // top padding
    EXPECT_EQ(clicks, 2);
    testing::click(target.get(), { 0.3, 0.3 }); // the rounded corner
    EXPECT_EQ(clicks, 2);
    button->setEnabled(false);
    testing::click(target.get(), { 3, target->height() / 2.0 });
    EXPECT_EQ(clicks, 2);
}

} // namespace
} // namespace larkspan
