#include "panels/quick_panel.h"

#include "engine/action_runner.h"
#include "engine/preset_store.h"
#include "panels/quick_panel_view.h"
#include "panels/window_presenter.h"
#include "producer/staging_center.h"
#include "zoomlink/people_finder_state.h"

namespace larkspan {

const QString QuickPanel::id = quickPanelWindowId;

namespace {

QuickPanel::Content& content()
{
    static QuickPanel::Content c;
    return c;
}

} // namespace

QuickPanel::Style QuickPanel::style(const QString& quickPanelStyle)
{
    if (quickPanelStyle == QLatin1String("floating"))
        return { QSize(400, 200), WindowAnchor::center, false };
    return { QSize(240, 160), WindowAnchor::rightEdge, true };
}

void QuickPanel::setContent(Content c)
{
    content() = std::move(c);
}

void QuickPanel::show(ActionRunner& runner, bool animated, bool takeKeyboard)
{
    const Style s = style(runner.store().settings().quickPanelStyle);
    ActionRunner* r = &runner;
    const bool compact = s.compact;
    WindowPresenter::shared().showPanel(id, s.size, s.anchor,
        [r, compact]() -> QWidget* {
            if (content())
                return content()(*r, compact);
            return new QuickPanelView(*r, compact);
        },
        { .animated = animated, .selfSizing = false, .takeKeyboard = takeKeyboard });
}

void QuickPanel::preload(ActionRunner& runner)
{
    show(runner, false, true);
}

void QuickPanel::toggle(ActionRunner& runner)
{
    WindowPresenter& presenter = WindowPresenter::shared();
    if (presenter.isVisible(id)) {
        if (presenter.isKey(id))
            presenter.hide(id);
        else
            presenter.makeKey(id);
        return;
    }
    runner.refreshPlatformStatus();
    runner.setLastStatus(QString());
    StagingCenter::shared().setPanelShowsAll(false);
    PeopleFinderState::shared().setOpen(false);
    PeopleFinderState::shared().setQuery(QString());
    show(runner, true, true);
}

void QuickPanel::surface(ActionRunner& runner)
{
    if (WindowPresenter::shared().isVisible(id))
        return;
    runner.refreshPlatformStatus();
    StagingCenter::shared().setPanelShowsAll(false);
    show(runner, true, false);
}

void QuickPanel::invalidate()
{
    WindowPresenter::shared().destroy(id);
}

} // namespace larkspan
