#include "ui/eliding_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace larkspan {

namespace {

// What a label shrinks to at least: room for a short word and its "…".
constexpr int minimumCharacters = 6;

QString oneLine(const QString& text)
{
    QString line = text;
    return line.replace(u'\n', u' ').replace(u'\r', u' ').replace(QChar::LineSeparator, u' ');
}

} // namespace

QString elideToWidth(const QString& text, const QFontMetrics& metrics, int width)
{
    return metrics.elidedText(oneLine(text), Qt::ElideRight, width);
}

ElidingLabel::ElidingLabel(const QString& text, TextStyle style, Foreground level, QWidget* parent)
    : TintedLabel(text, style, level, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Whether it is cut is told from the first change of width or font on, while it is laid out.
    setToolTip(isElided() ? text : QString());
}

ElidingLabel::ElidingLabel(const QString& text, QWidget* parent)
    : TintedLabel(text, QFont(), {}, parent)
{
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setToolTip(isElided() ? text : QString());
}

void ElidingLabel::setFullText(const QString& text)
{
    setText(text);
    noteElided();
}

QString ElidingLabel::shownText() const
{
    return elideToWidth(text(), fontMetrics(), contentsRect().width());
}

bool ElidingLabel::isElided() const
{
    // A line break drawn as a space is not a cut.
    return shownText() != oneLine(text());
}

QSize ElidingLabel::minimumSizeHint() const
{
    const QSize full = TintedLabel::minimumSizeHint();
    const int narrow = fontMetrics().averageCharWidth() * minimumCharacters;
    return QSize(qMin(full.width(), narrow), full.height());
}

void ElidingLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect area = contentsRect();
    style()->drawItemText(&p, area,
        int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextSingleLine, palette(),
        isEnabled(), shownText(), foregroundRole());
}

void ElidingLabel::resizeEvent(QResizeEvent* event)
{
    TintedLabel::resizeEvent(event);
    noteElided();
}

bool ElidingLabel::event(QEvent* event)
{
    const bool handled = TintedLabel::event(event);
    if (event->type() == QEvent::FontChange)
        noteElided();
    return handled;
}

void ElidingLabel::noteElided()
{
    const bool now = isElided();
    setToolTip(now ? text() : QString());
    if (now == elided_)
        return;
    elided_ = now;
    Q_EMIT elidedChanged(now);
}

} // namespace larkspan
