/*
 * Keeps the settings window's tabs in one list, from which SettingsView makes its pages in order
 * and turns a page index back into a tag. The list is handed out read-only; registerSettingsTab()
 * alone changes it, and then only a tab's factory. SettingsView calls the factories while it is
 * constructed, so a replacement has to be registered before that to show.
 */
#include "shell/settings_tabs.h"

#include "producer/views/producer_tab.h"
#include "shell/general_tab.h"
#include "shell/help_tab.h"
#include "shell/home_tab.h"
#include "shell/messages_tab.h"
#include "shell/quick_panel_tab.h"
#include "vault/views/vault_tab.h"
#include "zoomlink/views/zoom_connection_section.h"

namespace larkspan {

namespace {

template <typename Tab> QWidget* make(ActionRunner& runner)
{
    return new Tab(runner);
}

QList<SettingsTab>& table()
{
    // Built on the first call and shared from then on. An entry's place is also its page's index
    // in the tab widget, so both move together when entries are reordered.
    static QList<SettingsTab> tabs = {
        { SettingsTabTag::home, QStringLiteral("Home"), QStringLiteral("house"), make<HomeTab> },
        { SettingsTabTag::messages, QStringLiteral("Messages"), QStringLiteral("text.bubble"),
            make<MessagesTab> },
        { SettingsTabTag::vault, QStringLiteral("Vault"), QStringLiteral("archivebox"), makeVaultTab },
        { SettingsTabTag::quickPanel, QStringLiteral("Quick Panel"), QStringLiteral("sidebar.right"),
            make<QuickPanelTab> },
        { SettingsTabTag::producer, QStringLiteral("AI Producer"), QStringLiteral("person.wave.2"),
            make<ProducerTab> },
        { SettingsTabTag::general, QStringLiteral("General"), QStringLiteral("gearshape"),
            [](ActionRunner& runner) -> QWidget* {
                // The Zoom connection leads the tab; it shows nothing while the connection is
                // unavailable.
                GeneralTab::setZoomConnectionSection([&runner] { return new ZoomConnectionSection(runner); });
                return new GeneralTab(runner);
            } },
        { SettingsTabTag::help, QStringLiteral("Help"), QStringLiteral("questionmark.circle"),
            make<HelpTab> },
    };
    return tabs;
}

} // namespace

const QList<SettingsTab>& settingsTabs()
{
    return table();
}

int settingsTabIndex(const QString& tag)
{
    const QList<SettingsTab>& tabs = settingsTabs();
    for (int i = 0; i < tabs.size(); ++i) {
        if (settingsTabText(tabs[i].tag) == tag)
            return i;
    }
    return -1;
}

SettingsTabFactory settingsTabFactory(SettingsTabTag tag)
{
    for (const SettingsTab& tab : settingsTabs()) {
        if (tab.tag == tag)
            return tab.factory;
    }
    return {};
}

// A tag the table lacks changes nothing. Each tag stands there once, so the factory is moved from
// at most once although the loop runs on to the end.
void registerSettingsTab(SettingsTabTag tag, SettingsTabFactory factory)
{
    for (SettingsTab& tab : table()) {
        if (tab.tag == tag)
            tab.factory = std::move(factory);
    }
}

} // namespace larkspan
