#include "shell/view_hooks.h"

#include "panels/hotkey_manager.h"
#include "panels/quick_panel.h"
#include "zoomlink/people_finder_state.h"

namespace larkspan {

ViewHooks::ViewHooks(HotkeyManager* hotkeys)
    : hotkeys_(hotkeys ? hotkeys : &HotkeyManager::shared())
{
}

QStringList ViewHooks::rebuildHotkeys(const HotkeyRequest& request)
{
    return hotkeys_->rebuild(request);
}

void ViewHooks::toggleQuickPanel(ActionRunner& runner)
{
    QuickPanel::toggle(runner);
}

void ViewHooks::surfaceQuickPanel(ActionRunner& runner)
{
    QuickPanel::surface(runner);
}

void ViewHooks::openPeopleFinder(const QString& query)
{
    PeopleFinderState& finder = PeopleFinderState::shared();
    finder.setQuery(query);
    finder.setOpen(true);
}

} // namespace larkspan
