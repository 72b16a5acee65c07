/*
 * Builds a small message banner, wraps its text and works out its place on the screen. The
 * constructor wraps the message once through fitLines and sizes the label to the longest line that
 * results, and the layout then fixes the banner to its content. Colours are kept apart in
 * applyAppearance, which runs at construction and again when the application's palette changes.
 * The helpers in the banner namespace hold no state and need no view.
 */
#include "panels/banner_view.h"

#include "ui/brand.h"
#include "ui/panel_labels.h"
#include "ui/symbols.h"
#include "ui/typography.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextLayout>

namespace larkspan {

namespace banner {

QColor tint(BannerKind kind, bool dark)
{
    // There is no default case, so a compiler can warn when a new kind is left out; a value
    // outside the enum falls through to an invalid colour.
    switch (kind) {
    case BannerKind::failure:
        return Typography::system(SystemColor::red, dark);
    case BannerKind::warning:
        return Typography::system(SystemColor::orange, dark);
    case BannerKind::info:
        return Typography::system(SystemColor::purple, dark);
    }
    return {};
}

QString symbol(BannerKind kind)
{
    switch (kind) {
    case BannerKind::failure:
        return QStringLiteral("xmark.octagon.fill");
    case BannerKind::warning:
        return QStringLiteral("exclamationmark.triangle.fill");
    case BannerKind::info:
        return QStringLiteral("tray.full.fill");
    }
    return {};
}

std::optional<QPointF> origin(QSize size, std::optional<QRectF> available)
{
    if (!available)
        return std::nullopt;
    // For an area from x 0 to 1440 with its top at 25, a banner 380 wide lands at x 1440 - 380 -
    // 16 = 1044 and y 41.
    return QPointF(available->right() - size.width() - screenInset, available->top() + screenInset);
}

QString fitLines(const QString& message, const QFont& font, int width)
{
    // Line breaks in the message stay breaks.
    QString text = message;
    // QTextLayout breaks at the line separator character but not at a newline. One character
    // replaces one.
    text.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<int> starts;
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the line's start and length are read, since it decides
        // how much text the line takes.
        line.setLineWidth(width);
        starts << line.textStart();
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (lines.size() > maxLines) {
        // More follows: the last line shown ends in an ellipsis.
        lines = lines.mid(0, maxLines);
        // Takes everything from the start of the third line to the end of the message, with later
        // breaks folded into spaces, so the cut is made on a single line of text.
        const QString rest = text.mid(starts[maxLines - 1]).simplified();
        lines.last() = QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace banner

BannerView::BannerView(BannerKind kind, const QString& message, QWidget* parent)
    : HUDBackground(parent)
    , kind_(kind)
{
    setRadius(banner::radius);
    setObjectName(QStringLiteral("banner"));
    auto* row = new QHBoxLayout(this);
    row->setSpacing(banner::spacing);
    row->setContentsMargins(banner::paddingX, banner::paddingY, banner::paddingX, banner::paddingY);
    row->setAlignment(Qt::AlignVCenter);
    // The banner is exactly as big as its content asks, never stretched.
    row->setSizeConstraint(QLayout::SetFixedSize);

    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("icon"));
    icon_->setFixedSize(banner::iconSide, banner::iconSide);
    row->addWidget(icon_, 0, Qt::AlignVCenter);

    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("message"));
    const QFont font = Typography::font(TextStyle::callout);
    text_->setFont(font);
    // What the fixed parts leave for the text: 380 - 28 - 16 - 8 = 328.
    const int textWidth = banner::maxWidth - 2 * banner::paddingX - banner::iconSide - banner::spacing;
    const QString shown = banner::fitLines(message, font, textWidth);
    text_->setText(shown);
    // Markup in a message is shown as typed, not rendered.
    text_->setTextFormat(Qt::PlainText);
    int natural = 0;
    const QFontMetrics metrics(font);
    for (const QString& line : shown.split(QLatin1Char('\n')))
        natural = std::max(natural, metrics.horizontalAdvance(line));
    // A short message narrows the banner: a longest line of 100 gives a label 101 wide, while a
    // long one stops at textWidth.
    text_->setFixedWidth(std::min(textWidth, natural + 1));
    row->addWidget(text_, 1);
    setMaximumWidth(banner::maxWidth);
    applyAppearance();
}

void BannerView::applyAppearance()
{
    const bool dark = Brand::isDark();
    // The tint is part of the pixmap, so a change of appearance needs a newly made one.
    icon_->setPixmap(Symbols::pixmap(
        banner::symbol(kind_), banner::iconSide, devicePixelRatioF(), banner::tint(kind_, dark)));
    setLabelColor(text_, Typography::foreground(Foreground::primary, QGuiApplication::palette()));
}

void BannerView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyAppearance();
    HUDBackground::changeEvent(event);
}

QString BannerView::shownText() const
{
    // This is the wrapped and possibly shortened text with its line breaks, not the message passed
    // in.
    return text_->text();
}

} // namespace larkspan
