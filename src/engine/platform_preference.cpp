/*
 * Converts the platform preference to its stored text and its display words, and reads the stored
 * text back. Reading has no table of its own: it tries rawValue() on each entry of allCases(), so
 * the two must agree.
 */
#include "engine/platform_preference.h"

namespace larkspan::platformPreference {

std::optional<PlatformPreference> fromRawValue(const QString& raw)
{
    for (PlatformPreference p : allCases()) {
        if (raw == rawValue(p))
            return p;
    }
    return std::nullopt;
}

PlatformPreference fromSetting(const QString& raw)
{
    return fromRawValue(raw).value_or(PlatformPreference::automatic);
}

QString rawValue(PlatformPreference preference)
{
    switch (preference) {
    case PlatformPreference::zoom:
        return QStringLiteral("zoom");
    case PlatformPreference::meet:
        return QStringLiteral("meet");
    case PlatformPreference::automatic:
        break;
    }
    // Reached by automatic, and by a value without a case of its own, which would then be stored
    // as "auto" and read back as automatic.
    return QStringLiteral("auto");
}

QString displayName(PlatformPreference preference)
{
    switch (preference) {
    case PlatformPreference::zoom:
        return QStringLiteral("Zoom only");
    case PlatformPreference::meet:
        return QStringLiteral("Google Meet only");
    case PlatformPreference::automatic:
        break;
    }
    return QStringLiteral("Automatic (detect live meeting)");
}

const QList<PlatformPreference>& allCases()
{
    static const QList<PlatformPreference> all { PlatformPreference::automatic, PlatformPreference::zoom,
        PlatformPreference::meet };
    return all;
}

} // namespace larkspan::platformPreference
