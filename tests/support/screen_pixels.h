#pragma once

// What the screen of a display test shows, read back from the X server (with a compositor
// running, its composited picture), and robust measures of a region of it: mean colours, and
// where something is drawn over a plain background.

#include "screenshot.h"
#include "ui/brand.h"

#include <algorithm>
#include <cmath>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWidget>

namespace larkspan::testing {

// The screen's pixels in `area` (global coordinates), as the X server holds them now.
inline QImage screenPixels(const QRect& area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// A widget's place on the screen.
inline QRect screenRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Waits until the screen has caught up with everything this program drew so far. A small
// window in the screen's corner takes a colour it never had just before, and is waited for: a
// compositor draws a frame only from the changes the X server told it of, and the server tells
// of them in the order they were drawn, so the frame that shows the new colour holds all that
// was drawn before it. False when it did not show within `timeoutMs`.
inline bool screenCaughtUp(int timeoutMs = 20000)
{
    static QPointer<QWidget> fence;
    static int turn = 0;
    if (!fence) {
        fence = new QWidget(
            nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        fence->setAttribute(Qt::WA_ShowWithoutActivating);
        fence->setAutoFillBackground(true);
        fence->setGeometry(0, 0, 6, 6);
        fence->show();
    }
    ++turn;
    const QColor colour((turn * 53) % 256, (turn * 101) % 256, 128); // never the last turn's
    QPalette palette = fence->palette();
    palette.setColor(QPalette::Window, colour);
    fence->setPalette(palette);
    fence->repaint(); // drawn and sent to the server now, after all that was drawn before
    QElapsedTimer timer;
    timer.start();
    while (QColor(screenPixels(QRect(2, 2, 1, 1)).pixel(0, 0)) != colour) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
    return true;
}

// The screen's pixels in `area` once they hold still: Qt has painted what the last change asked
// for, the compositor has drawn it, and two grabs, each after the screen caught up, agree.
// Nothing in the tests' windows moves in real time (their motion runs on a manual clock), so a
// picture that keeps changing is a fault of its own; after `timeoutMs` the last grab is answered.
inline QImage settledScreen(const QRect& area, int timeoutMs = 30000)
{
    QElapsedTimer total;
    total.start();
    QImage last;
    while (true) {
        // A repaint Qt has asked for is due within a few milliseconds.
        QThread::msleep(10);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const bool caughtUp = screenCaughtUp(timeoutMs);
        const QImage now = screenPixels(area);
        if (caughtUp && now == last)
            return now;
        last = now;
        if (total.elapsed() > timeoutMs)
            return last;
    }
}

inline QImage settledScreen(const QWidget* widget)
{
    return settledScreen(screenRect(widget));
}

// Writes a picture of the screen to the screenshots' folder as <name>.png.
inline void saveScreenPicture(const QImage& picture, const QString& name)
{
    QDir().mkpath(screenshotDir());
    picture.save(QDir(screenshotDir()).filePath(name + QStringLiteral(".png")));
}

// The mean colour of `region` of the picture (all of it when empty).
inline QColor meanColour(const QImage& image, QRect region = {})
{
    region = region.isEmpty() ? image.rect() : region.intersected(image.rect());
    double r = 0, g = 0, b = 0;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
    }
    const double n = std::max(1, region.width() * region.height());
    return QColor(int(std::lround(r / n)), int(std::lround(g / n)), int(std::lround(b / n)));
}

// The commonest colour of a region: the background what it shows is drawn on.
inline QColor commonestColour(const QImage& image, QRect region)
{
    region = region.intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb commonest = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            commonest = it.key();
        }
    }
    return QColor(commonest);
}

inline double colourDistance(const QColor& a, const QColor& b)
{
    return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}

// How far `seen` lies on the way from `from` to `to`: 0 at `from`, 1 at `to` (the projection on
// the line between them, so a blend of the two ends reads as its share of `to`).
inline double shareOfTheWay(const QColor& from, const QColor& to, const QColor& seen)
{
    const double dr = to.red() - from.red(), dg = to.green() - from.green(), db = to.blue() - from.blue();
    const double length2 = dr * dr + dg * dg + db * db;
    if (length2 < 1)
        return 0;
    return ((seen.red() - from.red()) * dr + (seen.green() - from.green()) * dg
               + (seen.blue() - from.blue()) * db)
        / length2;
}

// The mean difference of two pictures of the same size, per channel (0: the same, 255: as far
// apart as can be).
inline double pictureDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * std::max(1, a.width() * a.height()));
}

// The same for one region of both.
inline double pictureDifference(const QImage& a, const QImage& b, const QRect& region)
{
    return pictureDifference(a.copy(region), b.copy(region));
}

// Pixels in and up to 6 around `area` whose colour changed by at least 3:1 between the two
// pictures: where a focus ring, say, came or went.
inline int strongChanges(const QImage& a, const QImage& b, QRect area)
{
    const QRect r = area.adjusted(-6, -6, 6, 6) & a.rect();
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (Brand::contrast(a.pixelColor(x, y), b.pixelColor(x, y)) >= 3.0)
                ++count;
        }
    }
    return count;
}

// What is drawn in `region` over a plain `background`: the pixels further from it than
// `threshold`, their bounding box, how much there is (the sum of their distances), and the
// runs of columns that hold some of it, left to right.
struct Ink {
    QRect box;
    double weight = 0;
    QList<QPair<int, int>> columns; // [first, last] of each run
};

inline Ink inkIn(const QImage& image, QRect region, const QColor& background, double threshold = 24)
{
    region = region.intersected(image.rect());
    Ink ink;
    int runStart = -1;
    for (int x = region.left(); x <= region.right() + 1; ++x) {
        bool inked = false;
        if (x <= region.right()) {
            for (int y = region.top(); y <= region.bottom(); ++y) {
                const double d = colourDistance(QColor(image.pixel(x, y)), background);
                if (d > threshold) {
                    inked = true;
                    ink.weight += d;
                    ink.box |= QRect(x, y, 1, 1);
                }
            }
        }
        if (inked && runStart < 0)
            runStart = x;
        if (!inked && runStart >= 0) {
            ink.columns.append({ runStart, x - 1 });
            runStart = -1;
        }
    }
    return ink;
}

} // namespace larkspan::testing
