#pragma once

// What the host typed into the chat box while the browser had the keyboard, told apart from what
// the send itself put there. The box says what was inserted into it, in order, but not by whom.

#include <QList>
#include <QString>
#include <QStringList>

namespace larkspan::typedLetters {

// One text the send put into the box: pasted, it arrives whole (within one insertion, perhaps
// with someone's letters around it); typed, a character at a time, and perhaps only its start.
struct Own {
    QString text;
    bool pasted = true;
};

// The letters of `insertions` that are not the send's own (`own`, in the order it put them in), in
// order. A pasted text the box never took is left out of the reckoning.
QString others(const QStringList& insertions, const QList<Own>& own);

// The letters the box was heard to take (`heard`), with those of `left` (what the box holds of
// theirs at the end) that `heard` lacks after them, in the box's order. The box is heard by
// differences: a letter that replaced a selection ending in the same letter is not heard, though it
// is there.
QString withLeft(const QString& heard, const QString& left);

} // namespace larkspan::typedLetters
