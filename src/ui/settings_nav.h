#pragma once

#include "ui/settings_tab_tag.h"

#include <QObject>
#include <QString>

namespace larkspan {

// The tag of the selected settings tab, outside the window, so any part of the application can
// choose the tab the settings window opens on: write the tag, then show the window. An open
// window follows a change at once. Never saved: every launch starts on "home".
class SettingsNav : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY tabChanged)
public:
    explicit SettingsNav(QObject* parent = nullptr);

    // Made on first use on the main thread and kept for the whole run.
    static SettingsNav& shared();

    QString tab() const { return tab_; }
    void setTab(const QString& tag);
    // Switches by name, for the tabs that send the host on to another.
    void select(SettingsTabTag tag) { setTab(settingsTabText(tag)); }

Q_SIGNALS:
    void tabChanged(const QString& tag);

private:
    QString tab_ = QStringLiteral("home");
};

} // namespace larkspan
