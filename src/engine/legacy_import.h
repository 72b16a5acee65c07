#pragma once

#include "engine/app_settings.h"
#include "engine/preset.h"

#include <optional>
#include <QByteArray>
#include <QList>

namespace larkspan::legacyImport {

// What a host's file from the earlier chat-sending tool (~/.pellamore/messages.json) gives.
struct Imported {
    QList<Preset> presets;
    AppSettings settings;
};

// The messages of that file, in order of their keys, and `current` with the few settings the
// earlier tool shared copied over. None when the file is not of the expected shape or holds no
// usable message; then nothing of it is used, its settings included.
std::optional<Imported> read(const QByteArray& json, const AppSettings& current);

} // namespace larkspan::legacyImport
