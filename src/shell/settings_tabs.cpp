#include "shell/settings_tabs.h"

#include <QHash>

namespace larkspan {

namespace {

QHash<QString, SettingsTabFactory>& factories()
{
    static QHash<QString, SettingsTabFactory> registered;
    return registered;
}

} // namespace

const QList<SettingsTab>& settingsTabs()
{
    static const QList<SettingsTab> tabs = {
        { QStringLiteral("Home"), QStringLiteral("house"), QStringLiteral("home") },
        { QStringLiteral("Messages"), QStringLiteral("text.bubble"), QStringLiteral("messages") },
        { QStringLiteral("Vault"), QStringLiteral("archivebox"), QStringLiteral("vault") },
        { QStringLiteral("Quick Panel"), QStringLiteral("sidebar.right"), QStringLiteral("quickpanel") },
        { QStringLiteral("AI Producer"), QStringLiteral("person.wave.2"), QStringLiteral("producer") },
        { QStringLiteral("General"), QStringLiteral("gearshape"), QStringLiteral("general") },
        { QStringLiteral("Help"), QStringLiteral("questionmark.circle"), QStringLiteral("help") },
    };
    return tabs;
}

int settingsTabIndex(const QString& tag)
{
    const QList<SettingsTab>& tabs = settingsTabs();
    for (int i = 0; i < tabs.size(); ++i) {
        if (tabs[i].tag == tag)
            return i;
    }
    return -1;
}

void registerSettingsTab(const QString& tag, SettingsTabFactory factory)
{
    factories().insert(tag, std::move(factory));
}

SettingsTabFactory settingsTabFactory(const QString& tag)
{
    return factories().value(tag);
}

} // namespace larkspan
