/*
 * Draws the tray icon as pixels from a small value describing its state. TrayIconForm::of()
 * reduces the runner's success flag and the question count to one form, trayIconImage() paints the
 * tile and then that form's overlay, and trayIcon() repeats this for several sizes. The form holds
 * all that the drawing depends on besides size and application font, so equal forms need no
 * redraw.
 */
#include "shell/tray_icon.h"

#include "ui/menu_bar_icon.h"
#include "ui/symbols.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace larkspan {

QString TrayIconForm::symbol() const
{
    return kind == Kind::succeeded ? QStringLiteral("checkmark") : QString();
}

QString TrayIconForm::toolTip() const
{
    if (kind == Kind::questions)
        return QStringLiteral("Larkspan — ") + QString::number(count);
    return QStringLiteral("Larkspan");
}

TrayIconForm TrayIconForm::of(bool justSucceeded, int unanswered)
{
    // Success outranks waiting questions, and its count stays 0, so a question arriving meanwhile
    // leaves the form equal to the one shown.
    if (justSucceeded)
        return { Kind::succeeded, 0 };
    if (unanswered > 0)
        return { Kind::questions, unanswered };
    return { Kind::glyph, 0 };
}

// The application icon's violet, kept within a narrow band of lightness: at least 3:1 against
// a black or dark grey bar and against a white or light grey one.
QColor trayTileTop()
{
    return QColor(140, 104, 243);
}

QColor trayTileBottom()
{
    return QColor(128, 90, 236);
}

namespace {

void drawTile(QPainter& p, int size)
{
    const qreal inset = size / 32.0;
    const QRectF tile(inset, inset, size - 2 * inset, size - 2 * inset);
    QLinearGradient gradient(tile.topLeft(), tile.bottomLeft());
    gradient.setColorAt(0, trayTileTop());
    gradient.setColorAt(1, trayTileBottom());
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(tile, size * 0.22, size * 0.22);
    // The bubble a little larger than on the application icon: small trays draw 16 to 24 pixels.
    const qreal glyph = size * 0.86;
    const qreal at = (size - glyph) / 2;
    p.drawImage(
        QRectF(at, at, glyph, glyph), MenuBarIcon::image(glyph, p.device()->devicePixelRatioF(), Qt::white));
}

// A white ring under the overlay parts it from the tile and from any bar.
void drawOverlay(QPainter& p, const QRectF& badge, const QColor& fill)
{
    // Both radii grow with the rectangle, which keeps the ring equally thick around the curves.
    // The thickness must match the one trayIconImage() reserves at the edge.
    const qreal ring = qMax<qreal>(1.0, badge.height() / 8.0);
    const qreal radius = badge.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(badge.adjusted(-ring, -ring, ring, ring), radius + ring, radius + ring);
    p.setBrush(fill);
    p.drawRoundedRect(badge, radius, radius);
}

} // namespace

QImage trayIconImage(const TrayIconForm& form, int size)
{
    if (size <= 0)
        return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    drawTile(p, size);

    const qreal side = qMax<qreal>(7, size * 0.5);
    const qreal ring = qMax<qreal>(1.0, side / 8.0);
    if (form.kind == TrayIconForm::Kind::succeeded) {
        // The ring's width is left free at the right and bottom. At size 32 side is 16 and ring 2,
        // so the badge spans 14 to 30 and its ring ends at 32.
        const QRectF badge(size - side - ring, size - side - ring, side, side);
        drawOverlay(p, badge, QColor(30, 150, 70));
        const qreal mark = side * 0.78;
        p.drawImage(QRectF(badge.center().x() - mark / 2, badge.center().y() - mark / 2, mark, mark),
            Symbols::image(form.symbol(), mark, 1.0, Qt::white));
    } else if (form.kind == TrayIconForm::Kind::questions) {
        const QString text = form.count > 99 ? QStringLiteral("99+") : QString::number(form.count);
        QFont font = QGuiApplication::font();
        font.setBold(true);
        font.setPixelSize(qMax(6, qRound(side * 0.8)));
        const QFontMetricsF metrics(font);
        // One digit gives at least a full disc; longer text widens the pill leftwards, up to the
        // icon less a ring on either side. At size 32 the limit is 28, starting at 2.
        const qreal width
            = qMin<qreal>(size - 2 * ring, qMax(side, metrics.horizontalAdvance(text) + side * 0.45));
        const QRectF badge(size - width - ring, size - side - ring, width, side);
        drawOverlay(p, badge, QColor(205, 35, 45));
        p.setPen(Qt::white);
        p.setFont(font);
        p.drawText(badge, Qt::AlignCenter, text);
    }
    p.end();
    return image;
}

QIcon trayIcon(const TrayIconForm& form)
{
    QIcon icon;
    // Each size is painted afresh rather than scaled, so the minimum ring and digit sizes hold in
    // real pixels.
    for (int size : { 16, 22, 24, 32, 48, 64 })
        icon.addPixmap(QPixmap::fromImage(trayIconImage(form, size)));
    return icon;
}

} // namespace larkspan
