#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace larkspan::eventLog {

// The activity log larkspan.log in the data folder: one tab-separated line per event
// (time, id, result word, code, reason), only ever appended to.
QString path();

// The longest id (and result word) and the longest reason a line carries, in characters.
inline constexpr qsizetype maxIdLength = 200;
inline constexpr qsizetype maxReasonLength = 300;

// Appends one line. Never fails in a way the caller sees: a line that cannot be written is lost.
void log(const QString& id, const QString& result, int code, const QString& reason);

// The last n lines, oldest first; empty pieces (blank lines) are dropped.
QStringList tail(int n = 25);

// The line as written, line feed included. Every field stays on its one line whatever the caller
// passes (a link, a request, an agent's output): control characters are written as visible
// escapes ("\n", "\t", "\x1B") and a field longer than its limit is cut, ending in "…".
QByteArray formatLine(
    const QDateTime& at, const QString& id, const QString& result, int code, const QString& reason);

} // namespace larkspan::eventLog
