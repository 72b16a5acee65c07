#pragma once

// Reading a file the host chose for the import sheet: a list of links is small text, so a big
// file or one that is not UTF-8 is refused with a note, and the pasted text stays.

#include <optional>
#include <QString>

namespace larkspan {

struct VaultListFile {
    std::optional<QString> text; // the whole file; nothing when refused
    QString note; // the file's name, or why it was refused
};

namespace vaultListFile {

inline constexpr qint64 maxBytes = 2'000'000;

QString tooBigNote();
QString unreadableNote();

VaultListFile read(const QString& path);

} // namespace vaultListFile
} // namespace larkspan
