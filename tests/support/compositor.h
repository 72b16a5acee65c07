#pragma once

// A compositing manager on a display test's X server: windows fade, see-through corners show
// what is beneath, and a grab of the screen is the compositor's picture.

#include "platform/window_system.h"
#include "screen_pixels.h"
#include "x_display.h"

#include <QProcess>
#include <QWidget>

namespace larkspan::testing {

// picom beside the window manager for as long as it lives.
class Compositor {
public:
    // `config` is a picom configuration file, as a desktop ships one; none: picom's own defaults.
    explicit Compositor(const QString& config = QStringLiteral("/dev/null"))
    {
        process_.start(QStringLiteral("picom"),
            { QStringLiteral("--backend"), QStringLiteral("xrender"), QStringLiteral("--no-fading-openclose"),
                QStringLiteral("--config"), config });
        auto system = platform::makeWindowSystem();
        running_ = eventually([&] { return system->compositing(); }, 5000);
    }
    ~Compositor()
    {
        process_.terminate();
        process_.waitForFinished(3000);
        auto system = platform::makeWindowSystem();
        eventually([&] { return !system->compositing(); }, 3000);
    }
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    bool running() const { return running_; }

    // Whether a grab of the screen shows what the compositor drew: a half-transparent blue
    // window over a red one reads as their blend, where the X server alone would show blue.
    // Once it does, the compositor is drawing the screen.
    static bool drawsTheGrabs()
    {
        const QRect place(8, 8, 96, 96);
        auto window = [&](Qt::GlobalColor colour) {
            auto* w = new QWidget(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->setAutoFillBackground(true);
            QPalette p = w->palette();
            p.setColor(QPalette::Window, colour);
            w->setPalette(p);
            w->setGeometry(place);
            w->show();
            return w;
        };
        QWidget* under = window(Qt::red);
        QWidget* over = window(Qt::blue);
        over->setWindowOpacity(0.5);
        // A compositor that has only just taken the screen may not have drawn it yet.
        const bool blended = eventually(
            [&] {
                const QColor seen = meanColour(screenPixels(place.adjusted(16, 16, -16, -16)));
                return seen.red() > 60 && seen.blue() > 60 && seen.green() < 40;
            },
            10000);
        over->close();
        under->close();
        return blended;
    }

private:
    QProcess process_;
    bool running_ = false;
};

} // namespace larkspan::testing
