/*
 * Maps a settings tab to its fixed text.
 */
#include "ui/settings_tab_tag.h"

namespace larkspan {

QString settingsTabText(SettingsTabTag tag)
{
    // Without a default case, a compiler that checks enum switches can report a tag that has no
    // text.
    switch (tag) {
    case SettingsTabTag::home:
        return QStringLiteral("home");
    case SettingsTabTag::messages:
        return QStringLiteral("messages");
    case SettingsTabTag::vault:
        return QStringLiteral("vault");
    case SettingsTabTag::quickPanel:
        return QStringLiteral("quickpanel");
    case SettingsTabTag::producer:
        return QStringLiteral("producer");
    case SettingsTabTag::general:
        return QStringLiteral("general");
    case SettingsTabTag::help:
        return QStringLiteral("help");
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return {};
}

} // namespace larkspan
