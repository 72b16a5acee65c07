/*
 * Turns a symbol name into a tinted image. A request passes through rendererFor, which checks the
 * name against the fixed list, parses the file on first use and caches the outcome; image() then
 * renders the drawing and recolours it. The cache and the set of warned names are statics without
 * a lock, so calls must not overlap on different threads.
 */
#include "ui/symbols.h"

#include "engine/event_log.h"
#include "platform/paths.h"

#include <memory>
#include <QHash>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

namespace larkspan {

namespace {

// clang-format off
const char* const symbolNames[] = {
    "1.circle", "2.circle", "3.circle",
    "archivebox",
    "arrow.triangle.2.circlepath.circle.fill",
    "arrowshape.turn.up.left",
    "checklist",
    "checkmark", "checkmark.bubble.fill", "checkmark.circle", "checkmark.circle.fill",
    "checkmark.seal", "checkmark.seal.fill", "checkmark.shield.fill",
    "chevron.down", "chevron.right", "chevron.up",
    "circle", "circle.fill",
    "dot.radiowaves.left.and.right",
    "ellipsis",
    "exclamationmark.triangle", "exclamationmark.triangle.fill",
    "gearshape",
    "graduationcap.fill",
    "hand.raised", "hand.raised.fill",
    "hourglass",
    "house",
    "key",
    "link",
    "magnifyingglass",
    "menubar.arrow.up.rectangle",
    "minus", "minus.circle",
    "person.badge.clock.fill",
    "person.crop.rectangle", "person.crop.rectangle.fill",
    "person.wave.2", "person.wave.2.fill",
    "plus",
    "questionmark.bubble.fill", "questionmark.circle",
    "quote.opening",
    "sidebar.right",
    "slider.horizontal.3",
    "square.dashed", "square.grid.3x3", "square.grid.3x3.fill",
    "text.alignleft", "text.bubble",
    "tray.full.fill",
    "video", "video.fill", "video.slash",
    "wrench.and.screwdriver",
    "xmark", "xmark.circle", "xmark.circle.fill", "xmark.octagon.fill",
};
// clang-format on

// Parsed files, kept for the run: a symbol is drawn at every repaint of the view showing it.
QHash<QString, std::shared_ptr<QSvgRenderer>>& renderers()
{
    // A null pointer under a name records that its file did not load.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    return cache;
}

void warnOnce(const QString& name, const QString& reason)
{
    // Without this set, a bad name would add a log line at every repaint.
    static QSet<QString> warned;
    if (warned.contains(name))
        return;
    warned.insert(name);
    eventLog::log(QStringLiteral("symbol"), QStringLiteral("WARN"), 0, reason);
}

QSvgRenderer* rendererFor(const QString& name)
{
    // A name outside the list stops here, before a path is built from it, and never enters the
    // cache.
    if (!Symbols::contains(name)) {
        warnOnce(name, QStringLiteral("unknown symbol: ") + name);
        return nullptr;
    }
    auto it = renderers().find(name);
    if (it == renderers().end()) {
        auto renderer = std::make_shared<QSvgRenderer>(Symbols::path(name));
        if (!renderer->isValid())
            renderer.reset();
        // Failures are stored too, so later calls do not read the disk again; a file repaired
        // during the run is not picked up until the next start.
        it = renderers().insert(name, renderer);
    }
    if (!it.value())
        warnOnce(name, QStringLiteral("symbol file does not load: ") + Symbols::path(name));
    // The cache keeps ownership. Entries are never removed, and a rehash moves the shared
    // pointers, not the renderers, so the raw pointer stays valid.
    return it.value().get();
}

} // namespace

const QStringList& Symbols::names()
{
    static const QStringList list = [] {
        QStringList l;
        for (const char* n : symbolNames)
            l << QString::fromLatin1(n);
        l.sort();
        return l;
    }();
    return list;
}

bool Symbols::contains(const QString& name)
{
    // Built once from names(), so the check at each draw is a hash lookup, not a scan.
    static const QSet<QString> set(names().cbegin(), names().cend());
    return set.contains(name);
}

QString Symbols::path(const QString& name)
{
    return paths::resources() + QStringLiteral("/symbols/") + name + QStringLiteral(".svg");
}

QImage Symbols::image(const QString& name, qreal size, qreal devicePixelRatio, const QColor& tint)
{
    QSvgRenderer* renderer = rendererFor(name);
    // Device pixels: size 16 at ratio 1.5 gives 24, and 15 at 1.25 gives 18.75, rounded to 19.
    const int side = qRound(size * devicePixelRatio);
    if (!renderer || side <= 0)
        return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer->render(&painter, QRectF(0, 0, side, side));
    // Only the drawing's coverage counts: the tint replaces whatever colour the file uses.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn scales the tint by the alpha already drawn: a half-covered edge pixel takes half of
    // it, and clear pixels stay clear.
    painter.fillRect(image.rect(), tint);
    painter.end();
    // Set after drawing, because the painter would otherwise count in logical units and a side of
    // 24 at ratio 1.5 would span 36 pixels.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QPixmap Symbols::pixmap(const QString& name, qreal size, qreal devicePixelRatio, const QColor& tint)
{
    return QPixmap::fromImage(image(name, size, devicePixelRatio, tint));
}

QString Symbols::appIconPath()
{
    return paths::resources() + QStringLiteral("/icons/larkspan.svg");
}

QIcon Symbols::appIcon()
{
    return QIcon(appIconPath());
}

} // namespace larkspan
