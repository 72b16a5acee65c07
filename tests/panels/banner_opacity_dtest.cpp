// The banner on a real X server, fading in in real time as the application shows it: once the
// fade has ended, the window the X server holds is fully opaque, so a compositor blends nothing
// of what lies beneath into it.
#include "panels/failure_hud.h"
#include "x_display.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QWindow>

namespace larkspan {
namespace {

using testing::eventually;

// The window's _NET_WM_WINDOW_OPACITY as the X server has it, 0 to 1; none when it is not set
// (which a compositor takes as opaque).
std::optional<double> serverOpacity(QWidget* window)
{
    QProcess p;
    p.start(QStringLiteral("xprop"),
        { QStringLiteral("-id"), QString::number(window->winId()),
            QStringLiteral("_NET_WM_WINDOW_OPACITY") });
    p.waitForFinished(5000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("= (\\d+)")).match(out);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toDouble() / 4294967295.0;
}

TEST(BannerOnTheXServer, EveryKindIsFullyOpaqueOnceItHasFadedIn)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    FailureHUD hud(FailureHUD::defaultServices());
    using Show = void (FailureHUD::*)(const QString&);
    const struct {
        const char* kind;
        Show show;
    } kinds[] = { { "failure", &FailureHUD::show }, { "warning", &FailureHUD::showWarning },
        { "reply", &FailureHUD::showInfo } };
    // A few rounds of each: a fade ends on its own frame timing, so one round can hit 1 by luck.
    for (int round = 0; round < 3; ++round) {
        for (const auto& k : kinds) {
            SCOPED_TRACE(k.kind);
            (hud.*k.show)(QStringLiteral("Couldn’t send “Welcome” — Zoom isn’t running."));
            BannerView* banner = hud.banner();
            ASSERT_NE(banner, nullptr);
            ASSERT_TRUE(
                eventually([&] { return banner->windowHandle() && banner->windowHandle()->isExposed(); }));
            // Well past the fade's end and well before the fade-out.
            testing::waitFor([] { return false; }, int(FailureHUD::fadeSeconds * 1000) + 400);
            ASSERT_EQ(hud.banner(), banner);
            EXPECT_EQ(banner->windowOpacity(), 1.0);
            const std::optional<double> opacity = serverOpacity(banner);
            if (opacity) {
                EXPECT_EQ(*opacity, 1.0) << "round " << round << ": the banner rests at " << *opacity;
            }
        }
    }
}

} // namespace
} // namespace larkspan
