#pragma once

#include <optional>
#include <QList>
#include <QString>

namespace larkspan {

// The stored choice of meeting platform.
enum class PlatformPreference { automatic, zoom, meet };

namespace platformPreference {

// Exact, case-sensitive: "auto", "zoom", "meet".
std::optional<PlatformPreference> fromRawValue(const QString& raw);
// What every reader of the stored setting uses: any other text counts as "auto".
PlatformPreference fromSetting(const QString& raw);
QString rawValue(PlatformPreference preference);
QString displayName(PlatformPreference preference);
const QList<PlatformPreference>& allCases();

} // namespace platformPreference
} // namespace larkspan
