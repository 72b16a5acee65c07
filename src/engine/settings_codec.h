#pragma once

#include "engine/app_settings.h"
#include "engine/preset.h"
#include "engine/quick_item.h"

#include <optional>
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace larkspan {

// The whole of presets.json.
struct PresetFile {
    AppSettings settings;
    QList<Preset> presets;

    friend bool operator==(const PresetFile&, const PresetFile&) = default;
};

// Reading and writing presets.json. Reading is all or nothing: one value of the wrong type
// anywhere makes the whole document unreadable, so a damaged file is never half-applied (the
// store then sets it aside). Absent and null settings take their defaults; unknown keys are
// ignored at every level.
namespace settingsCodec {

// The document, or none when it is not JSON or breaks any rule.
std::optional<PresetFile> decode(const QByteArray& json);
// Pretty-printed, every object's keys sorted, all 32 settings keys written.
QByteArray encode(const PresetFile& file);

std::optional<AppSettings> decodeSettings(const QJsonObject& object);
QJsonObject encodeSettings(const AppSettings& settings);

std::optional<Preset> decodePreset(const QJsonObject& object);
QJsonObject encodePreset(const Preset& preset);

// Also reads the older form ("shortcut", "modifiers", "global") when "panelKey" is absent or
// null; always writes the current five keys.
std::optional<QuickItem> decodeQuickItem(const QJsonObject& object);
QJsonObject encodeQuickItem(const QuickItem& item);

} // namespace settingsCodec
} // namespace larkspan
