#pragma once

#include <QFont>
#include <QStringList>

namespace larkspan {

// `text` wrapped at word boundaries (anywhere inside a word too long for a line) to `width`
// pixels of `font`, its own line breaks kept, as at most `maxLines` lines. When it needs more,
// the last line shown ends in "…", so a cut text always says so; the lines are then the text's
// beginning, never a part of it that reads as whole.
struct CappedLines {
    QStringList lines;
    bool cut = false; // the last line ends in "…" for what is left out
};
CappedLines cappedLines(const QString& text, const QFont& font, int width, int maxLines);

} // namespace larkspan
