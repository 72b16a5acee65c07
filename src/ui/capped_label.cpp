#include "ui/capped_label.h"

#include "ui/capped_lines.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace larkspan {

namespace {

// The texts the host asked to read whole, newest last; a few dozen are plenty for one panel.
QStringList& expandedTexts()
{
    static QStringList texts;
    return texts;
}
constexpr qsizetype rememberedTexts = 64;

constexpr int ringInset = 3;

const QString showAllHelp = QStringLiteral("Click to read all of it");

} // namespace

CappedLabel::CappedLabel(int maxLines, QWidget* parent)
    : QLabel(parent)
    , maxLines_(std::max(1, maxLines))
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A text Tab can reach keeps a little air inside the ring drawn round it while it has the
    // keyboard, as a draft's words do, so the ring never covers a letter.
    if (maxLines_ < unlimited)
        setContentsMargins(ringInset, ringInset, ringInset, ringInset);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CappedLabel::resetForTests()
{
    expandedTexts().clear();
}

bool CappedLabel::isExpanded() const
{
    return expandedHere_ || (!text().isEmpty() && expandedTexts().contains(text()));
}

void CappedLabel::expand()
{
    if (isExpanded())
        return;
    expandedHere_ = true;
    QStringList& texts = expandedTexts();
    texts.append(text());
    if (texts.size() > rememberedTexts)
        texts.removeFirst();
    updateGeometry();
    update();
    followCut();
    Q_EMIT expanded();
}

int CappedLabel::textWidth(int width) const
{
    const QMargins m = contentsMargins();
    return width - m.left() - m.right() - 2 * margin();
}

int CappedLabel::linesHeight(int lines) const
{
    const QFontMetrics metrics(font());
    const QMargins m = contentsMargins();
    // Room below the last line for its descenders, which the line spacing alone may not give.
    return (std::max(1, lines) - 1) * metrics.lineSpacing() + metrics.height() + 1 + m.top() + m.bottom()
        + 2 * margin();
}

CappedLabel::Layout CappedLabel::layoutAt(int width) const
{
    Layout layout;
    const int w = textWidth(width);
    if (text().isEmpty() || w <= 0)
        return layout;
    const CappedLines capped = cappedLines(text(), font(), w, isExpanded() ? unlimited : maxLines_);
    layout.lines = capped.lines;
    layout.cut = capped.cut;
    if (capped.cut) {
        layout.drawnHere = true;
        return layout;
    }
    // QLabel keeps a word whole even where it is wider than the line, and the part past the edge
    // would simply be gone.
    const QRect wrapped
        = QFontMetrics(font()).boundingRect(QRect(0, 0, w, 1 << 20), Qt::TextWordWrap, text());
    layout.drawnHere = wrapped.width() > w;
    return layout;
}

QStringList CappedLabel::shownLines() const
{
    return layoutAt(width()).lines;
}

bool CappedLabel::isCut() const
{
    return layoutAt(width()).cut;
}

int CappedLabel::heightForWidth(int width) const
{
    if (text().isEmpty())
        return QLabel::heightForWidth(width);
    const Layout layout = layoutAt(width);
    if (!layout.drawnHere)
        return std::max(QLabel::heightForWidth(width), linesHeight(int(layout.lines.size())));
    return linesHeight(int(layout.lines.size()));
}

QSize CappedLabel::sizeHint() const
{
    const int w = QLabel::sizeHint().width();
    return { w, heightForWidth(w) };
}

QSize CappedLabel::minimumSizeHint() const
{
    // Any width will do: the lines break to it, inside a word where they must.
    const QFontMetrics metrics(font());
    return { metrics.averageCharWidth() * 4, linesHeight(1) };
}

void CappedLabel::followCut()
{
    const bool cut = isCut();
    // A text the host opened stays where Tab reached it, so the keyboard is not left on a text
    // it can no longer reach.
    setFocusPolicy(cut || isExpanded() ? Qt::TabFocus : Qt::NoFocus);
    if (cut)
        setCursor(Qt::PointingHandCursor);
    else if (textInteractionFlags() & Qt::TextSelectableByMouse)
        setCursor(Qt::IBeamCursor);
    else
        unsetCursor();
    if (cut && toolTip().isEmpty())
        setToolTip(showAllHelp);
    else if (!cut && toolTip() == showAllHelp)
        setToolTip({});
}

void CappedLabel::paintEvent(QPaintEvent* event)
{
    const Layout layout = layoutAt(width());
    if (!layout.drawnHere) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QFontMetrics metrics(font());
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int y = area.top() + metrics.ascent();
    for (const QString& line : layout.lines) {
        p.drawText(QPoint(area.left(), y), line);
        y += metrics.lineSpacing();
    }
}

void CappedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    followCut();
}

void CappedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

void CappedLabel::mousePressEvent(QMouseEvent* event)
{
    // A cut text takes the press for itself: its release shows the whole text.
    if (isCut()) {
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void CappedLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (isCut()) {
        event->accept();
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            expand();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void CappedLabel::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (isCut() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        if (!event->isAutoRepeat())
            expand();
        return;
    }
    QLabel::keyPressEvent(event);
}

} // namespace larkspan
