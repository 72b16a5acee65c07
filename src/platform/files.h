#pragma once

#include <optional>
#include <QByteArray>
#include <QString>

namespace larkspan::files {

// Writes the whole file or nothing: a failed write leaves the previous file as it was.
bool writeAtomically(const QString& path, const QByteArray& contents);

// Renames, failing (and changing nothing) when `to` already exists — unlike POSIX rename,
// which would silently replace it.
bool renameNoReplace(const QString& from, const QString& to);

// Appends one line in a single write at the file's end, creating the file when missing; never
// truncates. Safe from many threads and processes at once: lines never split or overwrite.
bool appendLine(const QString& path, const QByteArray& line);

std::optional<QByteArray> read(const QString& path);

} // namespace larkspan::files
