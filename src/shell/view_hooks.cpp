/*
 * Passes each request from the engine core to the object that answers it, using the injected
 * object where one was given and the shared one otherwise.
 */
#include "shell/view_hooks.h"

#include "panels/command_bar.h"
#include "panels/failure_hud.h"
#include "panels/hotkey_manager.h"
#include "panels/quick_panel.h"
#include "panels/window_presenter.h"
#include "zoomlink/people_finder_query.h"

namespace larkspan {

// The pointers are borrowed, so what is passed in must outlive the hooks. The hotkey manager is
// settled here, while a null window or banner pointer stays null and is looked up at each call.
ViewHooks::ViewHooks(HotkeyManager* hotkeys, WindowPresenter* windows, FailureHUD* banner)
    : hotkeys_(hotkeys ? hotkeys : &HotkeyManager::shared())
    , windows_(windows)
    , banner_(banner)
{
}

WindowPresenter& ViewHooks::windows()
{
    return windows_ ? *windows_ : WindowPresenter::shared();
}

FailureHUD& ViewHooks::banner()
{
    return banner_ ? *banner_ : FailureHUD::shared();
}

void ViewHooks::showFailure(const QString& message)
{
    banner().show(message);
}

void ViewHooks::showWarning(const QString& message)
{
    banner().showWarning(message);
}

bool ViewHooks::isVisible(const QString& windowId)
{
    return windows().isVisible(windowId);
}

bool ViewHooks::isOpen(const QString& windowId)
{
    return windows().isOpen(windowId);
}

void ViewHooks::toggleCommandBar(ActionRunner& runner)
{
    CommandBar::toggle(runner);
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
    PeopleFinderQuery& finder = PeopleFinderQuery::shared();
    // The name goes in before the field opens, so whatever reacts to the opening finds it there.
    finder.setQuery(query);
    finder.setOpen(true);
}

} // namespace larkspan
