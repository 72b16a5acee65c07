#pragma once

// What the screen of a display test shows, read back from the X server (with a compositor
// running, its composited picture), and robust measures of a region of it: mean colours, and
// where something is drawn over a plain background.

#include "screenshot.h"

#include <algorithm>
#include <cmath>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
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

// The screen's pixels in `area` once they hold still: Qt has painted what the last change asked
// for, the compositor has drawn it, and grabs over `stillMs` all agree. Nothing in the tests'
// windows moves in real time (their motion runs on a manual clock), so a picture that keeps
// changing is a fault of its own; after `timeoutMs` the last grab is answered.
inline QImage settledScreen(const QRect& area, int stillMs = 250, int timeoutMs = 20000)
{
    QElapsedTimer total;
    total.start();
    QElapsedTimer still;
    QImage last;
    while (true) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QImage now = screenPixels(area);
        if (last.isNull() || now != last) {
            last = now;
            still.start();
        } else if (still.elapsed() >= stillMs) {
            return last;
        }
        if (total.elapsed() > timeoutMs)
            return last;
        QThread::msleep(15);
    }
}

inline QImage settledScreen(const QWidget* widget, int stillMs = 250)
{
    return settledScreen(screenRect(widget), stillMs);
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
