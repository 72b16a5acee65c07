#include "meeting/typed_letters.h"

#include <QHash>

namespace larkspan::typedLetters {

QString others(const QStringList& insertions, const QList<Own>& own)
{
    QString left = insertions.join(QString());
    // The send's texts went in in order: each is looked for after the one before it.
    qsizetype from = 0;
    for (const Own& text : own) {
        if (text.text.isEmpty())
            continue;
        if (text.pasted) {
            const qsizetype at = left.indexOf(text.text, from);
            if (at < 0)
                continue;
            left.remove(at, text.text.size());
            from = at;
            continue;
        }
        // Typing stops where the send stopped it: as far as its characters are found, in order.
        qsizetype at = from;
        for (const QChar c : text.text) {
            const qsizetype found = left.indexOf(c, at);
            if (found < 0)
                break;
            left.remove(found, 1);
            at = found;
        }
        from = at;
    }
    return left;
}

QString withLeft(const QString& heard, const QString& left)
{
    QHash<QChar, int> unmatched;
    for (const QChar c : heard)
        ++unmatched[c];
    QString all = heard;
    for (const QChar c : left) {
        if (int& count = unmatched[c]; count > 0)
            --count;
        else
            all += c;
    }
    return all;
}

} // namespace larkspan::typedLetters
