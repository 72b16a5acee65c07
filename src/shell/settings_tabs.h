#pragma once

#include <functional>
#include <QList>
#include <QString>

class QWidget;

namespace larkspan {

class ActionRunner;

// One tab of the settings window: what it reads, the symbol beside it, and the tag by which the
// rest of the application names it.
struct SettingsTab {
    QString label;
    QString symbol;
    QString tag;
};

// The tabs in the order they show.
const QList<SettingsTab>& settingsTabs();

// The tab's position in the order; -1 for a tag no tab has.
int settingsTabIndex(const QString& tag);

// Builds a tab's content for the settings window, given the application's runner. Each tab's
// own code registers its factory at start-up; a tab without one shows a placeholder.
using SettingsTabFactory = std::function<QWidget*(ActionRunner& runner)>;
void registerSettingsTab(const QString& tag, SettingsTabFactory factory);
SettingsTabFactory settingsTabFactory(const QString& tag);

} // namespace larkspan
