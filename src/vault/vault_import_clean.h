#pragma once

// The clean-up every imported item goes through, shared by the line and JSON readers.

#include "engine/asset.h"

#include <optional>
#include <QString>
#include <QStringView>

namespace larkspan::vaultImport {

inline constexpr QStringView separators = u" \t-\u2014\u2013:|";
inline constexpr QStringView wrapChars = u" \t()[]{}<>-\u2014\u2013:|,;";
inline constexpr QStringView emphasis = u"*`";

// Without control characters (tab, line feed and carriage return aside) and without the
// bidirectional embeddings, overrides and isolates that could disguise a link.
QString printable(const QString& text);
// The non-empty lines, each trimmed of spaces and tabs, joined with one space.
QString oneLine(const QString& text);
// Printable, capped fields, a link body cut at its first white space and a fresh id; none when
// nothing is left to post.
std::optional<Asset> sanitize(const Asset& item);

} // namespace larkspan::vaultImport
