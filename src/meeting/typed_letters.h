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

} // namespace larkspan::typedLetters
