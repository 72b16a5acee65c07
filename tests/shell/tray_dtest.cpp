#include "screenshot.h"
#include "shell/tray_icon.h"
#include "ui/brand.h"
#include "x_display.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>

namespace larkspan {
namespace {

constexpr int barWidth = 120;
constexpr int barHeight = 32;

// The average of the icon's violet pixels (its tile) inside `area` of a screen grab.
QColor tileColour(const QImage& grab, const QRect& area)
{
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = grab.pixelColor(x, y);
            if (c.blue() > c.red() + 60 && c.blue() > c.green() + 60) {
                r += c.redF(), g += c.greenF(), b += c.blueF();
                ++n;
            }
        }
    return n > area.width() * area.height() / 8 ? QColor::fromRgbF(float(r / n), float(g / n), float(b / n))
                                                : QColor();
}

// The icon in a real tray (trayer, an XEmbed tray) whose bar is tinted light and then dark: the
// same full-colour icon stands out on both, in each of its forms. The grabs are kept to look at.
TEST(TrayOnABar, TheIconReadsOnALightAndADarkBar)
{
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (trayer.isEmpty())
        GTEST_SKIP() << "trayer is not installed (scripts/install-deps installs it)";

    const std::pair<const char*, QColor> bars[]
        = { { "light", QColor(240, 240, 240) }, { "dark", QColor(32, 32, 32) } };
    const std::pair<const char*, TrayIconForm> forms[] = {
        { "plain", { TrayIconForm::Kind::glyph, 0 } },
        { "sent", { TrayIconForm::Kind::succeeded, 0 } },
        { "questions", { TrayIconForm::Kind::questions, 3 } },
    };
    QDir().mkpath(testing::screenshotDir());
    for (const auto& [barName, barColour] : bars) {
        SCOPED_TRACE(barName);
        QProcess bar;
        bar.start(trayer,
            { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                QStringLiteral("left"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                QStringLiteral("--width"), QString::number(barWidth), QStringLiteral("--heighttype"),
                QStringLiteral("pixel"), QStringLiteral("--height"), QString::number(barHeight),
                QStringLiteral("--transparent"), QStringLiteral("true"), QStringLiteral("--alpha"),
                QStringLiteral("0"), QStringLiteral("--tint"), QStringLiteral("0x") + barColour.name().mid(1),
                QStringLiteral("--expand"), QStringLiteral("false"), QStringLiteral("--SetDockType"),
                QStringLiteral("true") });
        ASSERT_TRUE(bar.waitForStarted());
        ASSERT_TRUE(testing::eventually([] { return QSystemTrayIcon::isSystemTrayAvailable(); }))
            << "trayer took no tray selection";

        {
            QSystemTrayIcon icon(trayIcon(forms[0].second));
            icon.show();
            ASSERT_TRUE(testing::eventually([&icon] { return icon.geometry().width() > 8; }))
                << "the icon never docked";
            for (const auto& [formName, form] : forms) {
                icon.setIcon(trayIcon(form));
                testing::waitFor([] { return false; }, 400); // the tray repaints the new icon
                QRect area;
                QScreen* screen = QGuiApplication::primaryScreen();
                QImage grab;
                // A loaded machine can be slow to dock, lay out, tint or repaint: the picture is
                // taken again until the bar and an icon show where the tray has the icon now (it
                // may still move or resize the icon after docking it), and judged from the last one.
                testing::eventually(
                    [&] {
                        area = icon.geometry();
                        grab = screen->grabWindow(0, 0, 0, barWidth, barHeight).toImage();
                        return Brand::contrast(grab.pixelColor(barWidth - 3, barHeight / 2), barColour) < 1.2
                            && tileColour(grab, area.intersected(grab.rect())).isValid();
                    },
                    5000);
                const QString name = QStringLiteral("tray-bar-%1-%2").arg(barName, formName);
                EXPECT_TRUE(
                    grab.save(QDir(testing::screenshotDir()).filePath(name + QStringLiteral(".png"))));

                const QColor measuredBar = grab.pixelColor(barWidth - 3, barHeight / 2);
                EXPECT_LT(Brand::contrast(measuredBar, barColour), 1.2) << "the bar is tinted as asked";
                const QColor tile = tileColour(grab, area.intersected(grab.rect()));
                EXPECT_TRUE(tile.isValid()) << formName << ": no icon at " << area.x() << "," << area.y()
                                            << " " << area.width() << "x" << area.height();
                if (tile.isValid())
                    EXPECT_GE(Brand::contrast(tile, measuredBar), 3.0) << formName;
            }
        }
        bar.terminate();
        bar.waitForFinished(3000);
    }
}

} // namespace
} // namespace larkspan
