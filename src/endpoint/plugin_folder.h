#pragma once

#include <optional>
#include <QString>

namespace larkspan::pluginFolder {

// A digest of a folder's files that tells two copies of the plug-in apart: SHA-256 over every
// regular file's path (relative, starting with "/") followed by its bytes, in code-point order
// of the paths, as 64 lower-case hex digits. Items whose own name starts with "." are left out,
// but hidden folders are entered, so ".hidden/x" counts. Empty when the folder can't be read.
QString digest(const QString& folder);

// Copies `from` with everything in it to `to`, which must not exist yet. The copy is built
// beside `to` under a hidden name and renamed into place once whole, so `to` is never a
// half-copied folder. Returns the system's description of what failed, or none.
std::optional<QString> copy(const QString& from, const QString& to);

// Removes the folder or file at `path` with everything in it. Returns what failed, or none.
std::optional<QString> remove(const QString& path);

} // namespace larkspan::pluginFolder
