#pragma once

#include <optional>
#include <QString>

namespace larkspan::secretMask {

// A value shorter than this is left visible: it could match ordinary words.
inline constexpr qsizetype minimumLength = 8;

// `text` with every occurrence of `secret` replaced by "•••", so an agent that prints the key
// it was given never puts it in a row, a log line or a setting. Nothing changes without a
// secret, or with one shorter than `minimumLength`.
QString hide(const QString& text, const std::optional<QString>& secret);

} // namespace larkspan::secretMask
