#include "manual_motion.h"
#include "screenshot.h"
#include "ui/clickable_disclosure.h"
#include "ui/menu_bar_icon.h"
#include "ui/typography.h"
#include "widget_events.h"

#include <gtest/gtest.h>
#include <QHBoxLayout>
#include <QLabel>

namespace larkspan {
namespace {

using testing::Appearance;

TEST(MenuBarIcon, IsAnAlphaMaskOfTheFlippedDrawingInTheCallersColour)
{
    const QColor colour(20, 120, 60);
    const QImage icon = MenuBarIcon::image(18, 2, colour);
    ASSERT_EQ(icon.size(), QSize(36, 36));
    EXPECT_EQ(icon.deviceIndependentSize(), QSizeF(18, 18));
    // In pixels of the 36-pixel image (two per unit), y measured from the top.
    const auto at = [&](qreal x, qreal y) { return icon.pixelColor(qRound(x * 2), qRound(y * 2)); };
    // The tail hangs at the lower left, below the bubble; nothing mirrors it at the top.
    EXPECT_EQ(at(5.0, 14.2).alpha(), 255);
    EXPECT_EQ(at(5.0, 14.2).rgb(), colour.rgb());
    EXPECT_EQ(at(5.0, 18 - 14.2).alpha(), 0);
    // A dot at unit (5.4, 6.4) y-up, 2.8 square: its centre is (6.8, 18 - 7.8) in y-down.
    EXPECT_EQ(at(6.8, 10.2).alpha(), 255);
    // Between the dots the bubble is hollow; its outline is drawn.
    EXPECT_EQ(at(9.0, 8.0).alpha(), 0);
    EXPECT_EQ(at(1.5, 8.0).alpha(), 255);
    EXPECT_EQ(at(0.2, 8.0).alpha(), 0);
    EXPECT_EQ(MenuBarIcon::image(36, 1, colour).size(), QSize(36, 36));
}

TEST(MenuBarIcon, Screenshots)
{
    for (bool dark : { false, true }) {
        Appearance appearance(dark);
        QWidget strip;
        auto* layout = new QHBoxLayout(&strip);
        for (int size : { 18, 36 }) {
            auto* label = new QLabel;
            label->setPixmap(MenuBarIcon::pixmap(size, 2, Typography::foreground(Foreground::primary)));
            layout->addWidget(label);
        }
        EXPECT_FALSE(
            testing::saveScreenshot(&strip, QStringLiteral("menu-bar-icon-") + Appearance::name(dark))
                .isEmpty());
    }
}

TEST(ClickableDisclosure, TheWholeTitleRowTogglesAndTheContentIsIndented)
{
    ManualClock clock;
    bool reduce = false;
    ClickableDisclosure disclosure(QStringLiteral("Preview what your producer learns"),
        new QLabel(QStringLiteral("The skill file, as your producer reads it.")));
    disclosure.setMotion(testing::manualMotion(clock, reduce));
    auto finishTurn = [&clock](ClickableDisclosure&) { testing::stepFrames(clock, 0.2); };
    disclosure.resize(420, disclosure.sizeHint().height());
    disclosure.show();
    int changes = 0;
    QObject::connect(&disclosure, &ClickableDisclosure::expandedChanged, [&changes] { ++changes; });
    QWidget* row = disclosure.titleRow();
    EXPECT_FALSE(disclosure.isExpanded());
    EXPECT_FALSE(disclosure.content()->isVisibleTo(&disclosure));

    // A click on the empty space at the right end opens it.
    disclosure.layout()->activate();
    testing::click(row, { row->width() - 3.0, row->height() / 2.0 });
    EXPECT_TRUE(disclosure.isExpanded());
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(disclosure.content()->isVisibleTo(&disclosure));
    testing::stepFrames(clock, 0.07);
    EXPECT_GT(disclosure.chevronAngle(), 45.0); // ease-out: more than half way at half time
    EXPECT_LT(disclosure.chevronAngle(), 90.0);
    finishTurn(disclosure);
    EXPECT_DOUBLE_EQ(disclosure.chevronAngle(), 90.0);
    disclosure.layout()->activate();
    EXPECT_EQ(disclosure.content()->mapTo(&disclosure, QPoint(0, 0)).x(), 16);
    EXPECT_EQ(disclosure.content()->mapTo(&disclosure, QPoint(0, 0)).y(), row->height() + 6);

    testing::click(row, { 1, 1 });
    EXPECT_FALSE(disclosure.isExpanded());
    finishTurn(disclosure);
    EXPECT_DOUBLE_EQ(disclosure.chevronAngle(), 0.0);
    EXPECT_EQ(changes, 2);
    // Setting the state from outside does not signal back a change that did not happen.
    disclosure.setExpanded(false);
    EXPECT_EQ(changes, 2);

    // With Reduce Motion the chevron turns at once.
    reduce = true;
    disclosure.setExpanded(true);
    EXPECT_DOUBLE_EQ(disclosure.chevronAngle(), 90.0);
}

TEST(ClickableDisclosure, Screenshots)
{
    ManualClock clock;
    const bool still = true; // the chevron at rest at once
    for (bool dark : { false, true }) {
        Appearance appearance(dark);
        for (bool open : { false, true }) {
            ClickableDisclosure disclosure(QStringLiteral("Preview what your producer learns"),
                new QLabel(QStringLiteral("Phrases, steps and the reply it drafts.")));
            disclosure.setMotion(testing::manualMotion(clock, still));
            disclosure.setExpanded(open);
            disclosure.resize(320, disclosure.sizeHint().height());
            EXPECT_FALSE(testing::saveScreenshot(&disclosure,
                QStringLiteral("disclosure-") + (open ? QStringLiteral("open-") : QStringLiteral("closed-"))
                    + Appearance::name(dark))
                             .isEmpty());
        }
    }
}

} // namespace
} // namespace larkspan
