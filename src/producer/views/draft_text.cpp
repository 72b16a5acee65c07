/*
 * Wraps and draws the draft by hand. Measuring, painting and the cut test all wrap the same words
 * with the same font, inset and line limit, so the reserved height fits the lines drawn at that
 * width. Nothing is cached: each query wraps the text again.
 */
#include "producer/views/draft_text.h"

#include "ui/capped_lines.h"
#include "ui/typography.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace larkspan {

namespace {

// Air between the words and the focus ring drawn around them.
constexpr int inset = 2;

} // namespace

DraftText::DraftText(const QString& text, int maxLines, QWidget* parent)
    : QAbstractButton(parent)
    , words_(text)
    , maxLines_(maxLines)
{
    setFont(Typography::font(TextStyle::body));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::IBeamCursor);
    setToolTip(QStringLiteral("Tap to edit before sending"));
    setAccessibleName(text);
    // Reads the tooltip back, so it must come after setToolTip().
    setAccessibleDescription(toolTip());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList DraftText::linesAt(int width) const
{
    return cappedLines(words_, font(), width - 2 * inset, maxLines_).lines;
}

QStringList DraftText::shownLines() const
{
    return linesAt(width());
}

bool DraftText::isCut() const
{
    return cappedLines(words_, font(), width() - 2 * inset, maxLines_).cut;
}

int DraftText::heightForWidth(int width) const
{
    const QFontMetrics metrics(font());
    // Empty text still takes one line's height. With a line spacing of 18 and a font height of 17,
    // three lines need 2 * 18 + 17 + 4 = 57.
    const auto lines = std::max<qsizetype>(1, linesAt(width).size());
    // Room below the last line for its descenders, which the line spacing alone may not give.
    return int(lines - 1) * metrics.lineSpacing() + metrics.height() + 2 * inset;
}

QSize DraftText::sizeHint() const
{
    // The floor of 120 keeps a very narrow widget from asking for the height of text wrapped
    // almost word by word.
    const int width = std::max(this->width(), 120);
    return { width, heightForWidth(width) };
}

QSize DraftText::minimumSizeHint() const
{
    return { 60, QFontMetrics(font()).height() + 2 * inset };
}

void DraftText::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // A new font moves the line breaks, so the layout has to ask for the height again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

void DraftText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(Typography::foreground(Foreground::primary, palette()));
    const QFontMetrics metrics(font());
    // drawText() takes the baseline, so the first line starts one ascent below the inset.
    int y = inset + metrics.ascent();
    for (const QString& line : shownLines()) {
        p.drawText(QPoint(inset, y), line);
        y += metrics.lineSpacing();
    }
}

} // namespace larkspan
