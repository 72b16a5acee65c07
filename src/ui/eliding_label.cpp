#include "ui/eliding_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace larkspan {

namespace {

// What a label shrinks to at least: room for a short word and its "…".
constexpr int minimumCharacters = 6;

} // namespace

QString elideToWidth(const QString& text, const QFontMetrics& metrics, int width)
{
    QString line = text;
    line.replace(u'\n', u' ').replace(u'\r', u' ').replace(QChar::LineSeparator, u' ');
    return metrics.elidedText(line, Qt::ElideRight, width);
}

ElidingLabel::ElidingLabel(const QString& text, TextStyle style, Foreground level, QWidget* parent)
    : TintedLabel(text, style, level, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateToolTip();
}

void ElidingLabel::setFullText(const QString& text)
{
    setText(text);
    updateToolTip();
}

QString ElidingLabel::shownText() const
{
    return elideToWidth(text(), fontMetrics(), contentsRect().width());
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
    style()->drawItemText(&p, area, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
        shownText(), foregroundRole());
}

void ElidingLabel::resizeEvent(QResizeEvent* event)
{
    TintedLabel::resizeEvent(event);
    updateToolTip();
}

bool ElidingLabel::event(QEvent* event)
{
    const bool handled = TintedLabel::event(event);
    if (event->type() == QEvent::FontChange)
        updateToolTip();
    return handled;
}

void ElidingLabel::updateToolTip()
{
    setToolTip(isElided() ? text() : QString());
}

} // namespace larkspan
