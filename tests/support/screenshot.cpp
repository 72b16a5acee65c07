/*
 * Renders widgets to PNG files without needing them on screen, and supplies the light and dark
 * palettes to render them in. A palette is built in two stages: the main colours first, then the
 * placeholder and disabled colours blended from them. An Appearance object installs the result on
 * the whole application and restores the earlier palette when it is destroyed. The screenshot
 * takes its background from the widget's own palette, so the appearance has to be in force before
 * the picture is taken.
 */
#include "screenshot.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QWidget>

namespace larkspan::testing {

QString screenshotDir()
{
    return QStringLiteral(LARKSPAN_BUILD_DIR "/test-artifacts/screenshots");
}

QString saveScreenshot(QWidget* widget, const QString& name)
{
    if (!widget)
        return {};
    widget->ensurePolished();
    if (QLayout* layout = widget->layout())
        layout->activate();
    // A widget nobody sized gets its preferred size, not the default 640 × 480.
    if (!widget->testAttribute(Qt::WA_Resized) || widget->size().isEmpty())
        widget->resize(widget->sizeHint().expandedTo(QSize(1, 1)));
    // Delivers what is already queued, such as layout requests, before the widget's size is read
    // for the image.
    QApplication::sendPostedEvents();

    const qreal ratio = 2.0;
    // The image is sized in device pixels: a 300 × 200 widget gets 600 × 400. The ratio is set
    // before the painter opens, so painting still uses the widget's own coordinates.
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A window's own background, so translucent panels show as they would over the desktop's
    // window colour rather than over a checkerboard.
    image.fill(widget->palette().color(QPalette::Window));
    QPainter painter(&image);
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    painter.end();

    QDir().mkpath(screenshotDir());
    const QString path = screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    // The result of mkpath is not checked above; a folder that could not be made shows up here as
    // a failed save and an empty path.
    return image.save(path) ? path : QString();
}

QPalette Appearance::palette(bool dark)
{
    // Roles that neither branch sets, such as Link and BrightText, keep the default palette's
    // colours and are still faded below.
    QPalette p;
    if (dark) {
        p.setColor(QPalette::Window, QColor(40, 40, 43));
        p.setColor(QPalette::WindowText, QColor(236, 236, 236));
        p.setColor(QPalette::Base, QColor(30, 30, 32));
        p.setColor(QPalette::AlternateBase, QColor(46, 46, 50));
        p.setColor(QPalette::Text, QColor(236, 236, 236));
        p.setColor(QPalette::Button, QColor(58, 58, 62));
        p.setColor(QPalette::ButtonText, QColor(236, 236, 236));
        p.setColor(QPalette::ToolTipBase, QColor(58, 58, 62));
        p.setColor(QPalette::ToolTipText, QColor(236, 236, 236));
        p.setColor(QPalette::Highlight, QColor(155, 125, 255));
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::Light, QColor(70, 70, 75));
        p.setColor(QPalette::Mid, QColor(50, 50, 54));
        p.setColor(QPalette::Dark, QColor(20, 20, 22));
    } else {
        p.setColor(QPalette::Window, QColor(236, 236, 236));
        p.setColor(QPalette::WindowText, QColor(28, 28, 30));
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::AlternateBase, QColor(245, 245, 245));
        p.setColor(QPalette::Text, QColor(28, 28, 30));
        p.setColor(QPalette::Button, QColor(246, 246, 246));
        p.setColor(QPalette::ButtonText, QColor(28, 28, 30));
        p.setColor(QPalette::Highlight, QColor(106, 57, 230));
        p.setColor(QPalette::HighlightedText, Qt::white);
    }
    // Comes last because it reads the main colours set above.
    addFadedColours(p);
    return p;
}

namespace {

QColor mix(const QColor& from, const QColor& to, double toward)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * toward),
        float(from.greenF() + (to.greenF() - from.greenF()) * toward),
        float(from.blueF() + (to.blueF() - from.blueF()) * toward));
}

} // namespace

void Appearance::addFadedColours(QPalette& p)
{
    // Reads the Active group, which the writes to the disabled group leave alone, so those can
    // stand in any order.
    const auto active = [&p](QPalette::ColorRole role) { return p.color(QPalette::Active, role); };
    const QColor window = active(QPalette::Window);
    const QColor base = active(QPalette::Base);
    const QColor button = active(QPalette::Button);

    // Setting a role without a group sets every group, so the placeholder goes first and the
    // disabled group is written over it.
    p.setColor(QPalette::PlaceholderText, mix(active(QPalette::Text), base, 0.45));

    const QPalette::ColorGroup off = QPalette::Disabled;
    p.setColor(off, QPalette::WindowText, mix(active(QPalette::WindowText), window, 0.55));
    p.setColor(off, QPalette::Text, mix(active(QPalette::Text), base, 0.55));
    // Goes further than the disabled text's 0.55, so a placeholder stays the fainter of the two:
    // in the light palette about 187 against 153 in red.
    p.setColor(off, QPalette::PlaceholderText, mix(active(QPalette::Text), base, 0.7));
    p.setColor(off, QPalette::ButtonText, mix(active(QPalette::ButtonText), button, 0.55));
    // Half way to the window: the dark palette's red of 58 over 40 becomes 49.
    p.setColor(off, QPalette::Button, mix(button, window, 0.5));
    p.setColor(off, QPalette::Base, mix(base, window, 0.5));
    p.setColor(off, QPalette::Highlight, mix(active(QPalette::Highlight), window, 0.6));
    p.setColor(off, QPalette::HighlightedText, mix(active(QPalette::HighlightedText), window, 0.4));
    p.setColor(off, QPalette::BrightText, mix(active(QPalette::BrightText), window, 0.55));
    p.setColor(off, QPalette::Link, mix(active(QPalette::Link), window, 0.55));
}

QString Appearance::name(bool dark)
{
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// The old palette is copied before the body replaces it. Nested appearances must end in reverse
// order, or an inner one's palette comes back.
Appearance::Appearance(bool dark)
    : previous_(QApplication::palette())
{
    QApplication::setPalette(palette(dark));
}

Appearance::~Appearance()
{
    QApplication::setPalette(previous_);
}

} // namespace larkspan::testing
