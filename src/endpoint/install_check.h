#pragma once

#include <optional>
#include <QString>

namespace larkspan {

// Whether the application runs from a place it must be moved out of before it starts: a copy
// still on its read-only disk image. (This desktop never runs a program from a translocated
// temporary copy, so there is no warning about one.)
class InstallCheck {
public:
    // The reason to show, or none when the location is fine. Plain, case-sensitive text tests.
    static std::optional<QString> problem(const QString& bundlePath, bool volumeIsReadOnly);

    // The rule applied to this launch: the executable's location and whether the file system
    // holding it is mounted read-only (unknown counts as writable).
    static std::optional<QString> problemForThisLaunch();
};

} // namespace larkspan
