/*
 * Drives FailureHUD through a banner's life on a clock moved by hand: a message shows, holds for
 * four seconds, fades out and is gone. The HUD gets its scheduler and its time from the same
 * ManualClock, so advance moves both together. The tests hold replaceable banners in a QPointer,
 * because a replaced or faded banner may already be deleted when they look at it again.
 */
#include "manual_scheduler.h"
#include "panels/failure_hud.h"
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QPointer>

namespace larkspan {
namespace {

class FailureHUDTest : public ::testing::Test {
protected:
    FailureHUDTest()
        : hud(FailureHUD::Services { testing::manualScheduler(clock), [this] { return clock.now(); },
            [] { return std::optional<QRectF>(QRectF(0, 25, 1440, 875)); }, [] { return true; }, [] {} })
    {
    }

    // Moves in steps of at most 0.01 s and handles events after each, so timers and fade frames
    // run in order instead of all at the end.
    void advance(double seconds)
    {
        const double end = clock.now() + seconds;
        // The tolerance keeps rounding in the repeated additions from causing one more,
        // vanishingly small step.
        while (clock.now() < end - 1e-9) {
            clock.advance(std::min(0.01, end - clock.now()));
            QCoreApplication::processEvents();
        }
        // Without a running event loop, processEvents may leave deleteLater requests waiting;
        // sending them here lets the QPointers become null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static bool onScreen(const QPointer<BannerView>& b) { return b && b->isVisible(); }

    // Declared before hud, whose services refer to it, so it is built first and destroyed last.
    ManualClock clock;
    FailureHUD hud;
};

TEST_F(FailureHUDTest, NewerMessageReplacesTheOldAtOnceAndGetsItsFullFourSeconds)
{
    hud.show(QStringLiteral("Couldn’t send “Welcome”."));
    QPointer<BannerView> first = hud.banner();
    advance(1);
    EXPECT_DOUBLE_EQ(first->windowOpacity(), 1.0);

    hud.showWarning(QStringLiteral("Zoom isn’t running."));
    QPointer<BannerView> second = hud.banner();
    EXPECT_FALSE(onScreen(first)); // gone at once, no fade
    EXPECT_EQ(second->kind(), BannerKind::warning);

    advance(3.95); // 4.95 s after the first: that one's timer would have fired long ago
    EXPECT_TRUE(onScreen(second));
    EXPECT_DOUBLE_EQ(second->windowOpacity(), 1.0);
    // The second banner is now 4.1 s old; the next 0.2 s takes it to 4.3 s, past the end of the
    // fade.
    advance(0.15); // fading out
    EXPECT_TRUE(onScreen(second));
    EXPECT_LT(second->windowOpacity(), 1.0);
    advance(0.2);
    EXPECT_FALSE(onScreen(second));
    EXPECT_EQ(hud.banner(), nullptr);
}

TEST_F(FailureHUDTest, FadeOutEndingAfterANewerBannerClosesOnlyItsOwn)
{
    hud.show(QStringLiteral("First"));
    QPointer<BannerView> first = hud.banner();
    advance(4.1); // the first is fading out
    EXPECT_LT(first->windowOpacity(), 1.0);
    hud.showInfo(QStringLiteral("Your producer replied"));
    QPointer<BannerView> second = hud.banner();
    advance(0.5);
    EXPECT_FALSE(onScreen(first));
    EXPECT_TRUE(onScreen(second));
    EXPECT_EQ(hud.banner(), second.data());
    EXPECT_DOUBLE_EQ(second->windowOpacity(), 1.0);
}

TEST_F(FailureHUDTest, SitsInsideTheTopRightCornerAndNeverTakesInput)
{
    hud.show(QStringLiteral("Couldn’t send."));
    BannerView* b = hud.banner();
    // QRect::right() is left + width - 1, hence the added 1: the banner's edge is at 1424.
    EXPECT_EQ(b->geometry().right() + 1, 1440 - 16);
    EXPECT_EQ(b->geometry().top(), 25 + 16);
    EXPECT_TRUE(b->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(b->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)
        || b->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(b->testAttribute(Qt::WA_TransparentForMouseEvents));
    advance(0.3);
    EXPECT_FALSE(b->isActiveWindow());
}

TEST_F(FailureHUDTest, LongMessagesShowThreeLinesAtMost380Wide)
{
    const QString longText = QStringLiteral("The vault item “Slides” no longer exists. ").repeated(8);
    hud.show(longText);
    BannerView* b = hud.banner();
    const QStringList lines = b->shownText().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    EXPECT_LE(b->width(), 380);

    // Line breaks in the message count towards the limit too: four short lines are cut to three.
    hud.show(QStringLiteral("one\ntwo\nthree\nfour"));
    EXPECT_EQ(hud.banner()->shownText().split(QLatin1Char('\n')).size(), 3);

    hud.show(QStringLiteral("Short."));
    EXPECT_EQ(hud.banner()->shownText(), QStringLiteral("Short."));
    EXPECT_LT(hud.banner()->width(), 200);
}

} // namespace
} // namespace larkspan
