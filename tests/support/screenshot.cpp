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
    QApplication::sendPostedEvents();

    const qreal ratio = 2.0;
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
    return image.save(path) ? path : QString();
}

QPalette Appearance::palette(bool dark)
{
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
        p.setColor(QPalette::PlaceholderText, QColor(140, 140, 145));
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
        p.setColor(QPalette::PlaceholderText, QColor(150, 150, 155));
        p.setColor(QPalette::Highlight, QColor(106, 57, 230));
        p.setColor(QPalette::HighlightedText, Qt::white);
    }
    return p;
}

QString Appearance::name(bool dark)
{
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}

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
