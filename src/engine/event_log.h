#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace larkspan::eventLog {

// The activity log larkspan.log in the data folder: one tab-separated line per event
// (time, id, result word, code, reason), only ever appended to.
QString path();

// Appends one line. Never fails in a way the caller sees: a line that cannot be written is lost.
void log(const QString& id, const QString& result, int code, const QString& reason);

// The last n lines, oldest first; empty pieces (blank lines) are dropped.
QStringList tail(int n = 25);

// The line as written, line feed included. Nothing is escaped: callers keep fields to one line.
QByteArray formatLine(
    const QDateTime& at, const QString& id, const QString& result, int code, const QString& reason);

} // namespace larkspan::eventLog
