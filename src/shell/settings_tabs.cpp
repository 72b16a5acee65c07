#include "shell/settings_tabs.h"

#include "producer/views/producer_tab.h"
#include "shell/general_tab.h"
#include "shell/help_tab.h"
#include "shell/home_tab.h"
#include "shell/messages_tab.h"
#include "shell/quick_panel_tab.h"
#include "vault/views/vault_tab.h"
#include "zoomlink/views/zoom_connection_section.h"

#include <QHash>

namespace larkspan {

namespace {

QHash<QString, SettingsTabFactory>& factories()
{
    static QHash<QString, SettingsTabFactory> registered {
        { QStringLiteral("home"), [](ActionRunner& runner) -> QWidget* { return new HomeTab(runner); } },
        { QStringLiteral("messages"),
            [](ActionRunner& runner) -> QWidget* { return new MessagesTab(runner); } },
        { QStringLiteral("vault"), makeVaultTab },
        { QStringLiteral("quickpanel"),
            [](ActionRunner& runner) -> QWidget* { return new QuickPanelTab(runner); } },
        { QStringLiteral("producer"),
            [](ActionRunner& runner) -> QWidget* { return new ProducerTab(runner); } },
        { QStringLiteral("general"),
            [](ActionRunner& runner) -> QWidget* {
                // The Zoom connection leads the tab; it shows nothing while the connection is
                // unavailable.
                GeneralTab::setZoomConnectionSection([&runner] { return new ZoomConnectionSection(runner); });
                return new GeneralTab(runner);
            } },
        { QStringLiteral("help"), [](ActionRunner& runner) -> QWidget* { return new HelpTab(runner); } },
    };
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
