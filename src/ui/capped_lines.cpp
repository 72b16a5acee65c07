/*
 * Lays out each paragraph with QTextLayout, collecting lines until the text ends or the limit is
 * reached, where the last line is shortened to fit an ellipsis.
 */
#include "ui/capped_lines.h"

#include <QFontMetrics>
#include <QTextLayout>

namespace larkspan {

namespace {

const QString ellipsis = QStringLiteral("…");

QString withoutTrailingSpace(QString line)
{
    while (!line.isEmpty() && line.back().isSpace())
        line.chop(1);
    return line;
}

// `line` followed by "…" within `width`: as much of the line as leaves room for the mark.
QString endingInEllipsis(QString line, const QFontMetrics& metrics, int width)
{
    line = withoutTrailingSpace(line);
    while (!line.isEmpty() && metrics.horizontalAdvance(line + ellipsis) > width) {
        // A character stored as a surrogate pair takes two UTF-16 units, so both go at once and no
        // half is left behind.
        line.chop(line.size() > 1 && line.back().isLowSurrogate() ? 2 : 1);
        line = withoutTrailingSpace(line);
    }
    // Where not even one character fits beside it, the mark stands alone, even if it is wider than
    // the width.
    return line + ellipsis;
}

} // namespace

CappedLines cappedLines(const QString& text, const QFont& font, int width, int maxLines)
{
    CappedLines capped;
    QStringList& lines = capped.lines;
    if (maxLines <= 0 || width <= 0)
        return capped;
    const QFontMetrics metrics(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QStringList paragraphs = text.split(u'\n');
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const QString& paragraph = paragraphs[p];
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        // An empty paragraph still yields one empty line, so blank lines count towards the limit.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const QString words = paragraph.mid(line.textStart(), line.textLength());
            const bool lastOfText
                = p == paragraphs.size() - 1 && line.textStart() + line.textLength() >= paragraph.size();
            // With a limit of 2, paragraphs a and b both show whole, but a, b and c give "a" and
            // "b…", because b takes the last place with c still to come.
            if (lines.size() == maxLines - 1 && !lastOfText) {
                // The last line there is room for, with more to come: it says so.
                layout.endLayout();
                lines << endingInEllipsis(words, metrics, width);
                capped.cut = true;
                return capped;
            }
            lines << withoutTrailingSpace(words);
        }
        layout.endLayout();
    }
    return capped;
}

} // namespace larkspan
