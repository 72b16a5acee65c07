#pragma once

#include <QString>

namespace larkspan {

// The settings window's tabs, by name. Whatever opens the window on a tab names it here, so a
// tab that does not exist does not compile.
enum class SettingsTabTag { home, messages, vault, quickPanel, producer, general, help };

// The tag's text: the tab page's object name and what the window's navigation holds ("home",
// "quickpanel").
QString settingsTabText(SettingsTabTag tag);

} // namespace larkspan
