#pragma once

#include "ui/settings_tab_tag.h"

#include <functional>
#include <QList>
#include <QString>

class QWidget;

namespace larkspan {

class ActionRunner;

// Builds a tab's content for the settings window, given the application's runner; a tab without
// one shows a placeholder.
using SettingsTabFactory = std::function<QWidget*(ActionRunner& runner)>;

// One tab of the settings window: the tag by which the rest of the application names it, what
// it reads, the symbol beside it, and what builds its content.
struct SettingsTab {
    SettingsTabTag tag;
    QString label;
    QString symbol;
    SettingsTabFactory factory;
};

// The tabs in the order they show.
const QList<SettingsTab>& settingsTabs();

// The tab's position in the order; -1 for a tag no tab has.
int settingsTabIndex(const QString& tag);

// A tab's content builder; tests put their own in place (an empty one: the placeholder).
SettingsTabFactory settingsTabFactory(SettingsTabTag tag);
void registerSettingsTab(SettingsTabTag tag, SettingsTabFactory factory);

} // namespace larkspan
