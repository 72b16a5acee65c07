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
    if (widget->size().isEmpty())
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

} // namespace larkspan::testing
