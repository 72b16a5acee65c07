/*
 * Holds the selected tab's tag and announces changes.
 */
#include "ui/settings_nav.h"

#include "platform/dispatch.h"

namespace larkspan {

SettingsNav::SettingsNav(QObject* parent)
    : QObject(parent)
{
}

SettingsNav& SettingsNav::shared()
{
    return dispatch::mainThreadSingleton<SettingsNav>();
}

void SettingsNav::setTab(const QString& tag)
{
    // Writing the same tag back emits nothing, so listeners cannot loop.
    if (tag == tab_)
        return;
    tab_ = tag;
    Q_EMIT tabChanged(tab_);
}

} // namespace larkspan
