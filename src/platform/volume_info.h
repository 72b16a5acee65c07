#pragma once

#include <optional>
#include <QString>

namespace larkspan::platform {

// Whether the file system holding `path` is mounted read-only; none when it cannot be asked.
std::optional<bool> volumeIsReadOnly(const QString& path);

} // namespace larkspan::platform
