/*
 * Stateless string helpers that leave their arguments untouched. Splitting, trimming and
 * white-space folding walk single UTF-16 units, while cutting turns to grapheme counting only for
 * a text long enough to need it. The plain comparison runs through the case-folding one, so both
 * share one ordering.
 */
#include "vault/vault_text.h"

#include "platform/text.h"

namespace larkspan::vaultText {

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QStringList splitLines(const QString& s)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (isLineBreak(s.at(i))) {
            lines.append(s.mid(start, i - start));
            start = i + 1;
        }
    }
    // Appended even when empty, so an empty text gives one empty piece, and "a\r\nb" gives "a", ""
    // and "b".
    lines.append(s.mid(start));
    return lines;
}

QString cut(const QString& s, int n)
{
    // A text of at most n UTF-16 units cannot hold more than n characters.
    if (s.size() <= n)
        return s;
    return text::graphemePrefix(s, n);
}

QString trimChars(const QString& s, QStringView set)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && set.contains(s.at(begin)))
        ++begin;
    // Stopping at begin leaves an empty range when every character is in the set.
    while (end > begin && set.contains(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin);
}

QString trimCharsEnd(const QString& s, QStringView set)
{
    qsizetype end = s.size();
    while (end > 0 && set.contains(s.at(end - 1)))
        --end;
    return s.left(end);
}

QString collapseWhitespace(const QString& s)
{
    QString out;
    out.reserve(s.size());
    bool inSpace = false;
    for (QChar c : s) {
        if (c.isSpace()) {
            // Only the first white space of a run writes a space, so " a\t\n b" becomes " a b".
            if (!inSpace)
                out.append(u' ');
            inSpace = true;
        } else {
            out.append(c);
            inSpace = false;
        }
    }
    return out;
}

int compareScalars(QStringView a, QStringView b)
{
    return compareScalars(a, false, b, false);
}

int compareScalars(QStringView a, bool lowerA, QStringView b, bool lowerB)
{
    // UTF-16 order puts U+E000…U+FFFF above the surrogates that encode U+10000 and up; moving
    // both ranges restores code point order without decoding.
    auto rank = [](char16_t c) -> int {
        // U+E000 to U+FFFF move down to 0xD800 to 0xF7FF, and the surrogates move up to 0xF800 to
        // 0xFFFF, so the two ranges swap without overlapping.
        if (c >= 0xE000)
            return c - 0x800;
        if (c >= 0xD800)
            return c + 0x2000;
        return c;
    };
    auto lowered = [](char16_t c, bool lower) -> char16_t {
        return lower && c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = lowered(a.at(i).unicode(), lowerA);
        const char16_t y = lowered(b.at(i).unicode(), lowerB);
        if (x != y)
            return rank(x) < rank(y) ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    // With one text a prefix of the other, the shorter sorts first.
    return a.size() < b.size() ? -1 : 1;
}

bool startsWithWebScheme(QStringView s)
{
    return s.startsWith(u"http://", Qt::CaseInsensitive) || s.startsWith(u"https://", Qt::CaseInsensitive);
}

} // namespace larkspan::vaultText
