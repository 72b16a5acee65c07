/*
 * Shortens the text only at the moment of drawing or asking, from the current font and width, so
 * no cut copy is stored. Resizes and font changes lead to noteElided(), which signals only when
 * the answer differs from the last one.
 */
#include "ui/ellipsis_label.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace larkspan {

EllipsisLabel::EllipsisLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Ignored keeps the size hint's width, which grows with the whole text, from widening the
    // layout.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString EllipsisLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

bool EllipsisLabel::isElided() const
{
    return shownText() != text();
}

QSize EllipsisLabel::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return QSize(metrics.horizontalAdvance(QStringLiteral("W…")), QLabel::minimumSizeHint().height());
}

// QLabel's own painting is not called: it would draw the whole text.
void EllipsisLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect area = contentsRect();
    style()->drawItemText(&p, area, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
        isEnabled(), shownText(), foregroundRole());
}

void EllipsisLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    noteElided();
}

void EllipsisLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        noteElided();
}

void EllipsisLabel::noteElided()
{
    const bool now = isElided();
    if (now == elided_)
        return;
    // Stored before the signal, so a slot that resizes the label compares against the new state.
    elided_ = now;
    Q_EMIT elidedChanged(now);
}

} // namespace larkspan
