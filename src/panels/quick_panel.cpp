#include "panels/quick_panel.h"

#include "engine/preset_store.h"
#include "panels/quick_panel_view.h"
#include "panels/window_presenter.h"
#include "producer/staging_center.h"
#include "runner/action_runner.h"
#include "zoomlink/people_finder_query.h"

namespace larkspan {

const QString QuickPanel::id = quickPanelWindowId;

namespace {

QuickPanel::Content& content()
{
    static QuickPanel::Content c;
    return c;
}

// The view draws what changed while the panel was hidden and has the registry fit the panel to
// it, so the panel is placed at its real height and comes in without a resize of its own.
void bringUpToDate()
{
    QWidget* window = WindowPresenter::shared().window(QuickPanel::id);
    auto* view = window ? window->findChild<QuickPanelView*>() : nullptr;
    if (!view)
        return;
    view->refreshNow();
    view->measure();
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
    WindowPresenter& presenter = WindowPresenter::shared();
    const Style s = style(runner.store().settings().quickPanelStyle);
    ActionRunner* r = &runner;
    const bool compact = s.compact;
    const auto build = [r, compact]() -> QWidget* {
        if (content())
            return content()(*r, compact);
        return new QuickPanelView(*r, compact);
    };
    // A panel shown before it was ever preloaded is built hidden first and measured there.
    if (animated && !presenter.isOpen(id))
        presenter.showPanel(id, s.size, s.anchor, build, { .animated = false, .selfSizing = false });
    bringUpToDate();
    presenter.showPanel(id, s.size, s.anchor, build,
        { .animated = animated, .selfSizing = false, .takeKeyboard = takeKeyboard });
    if (!animated)
        bringUpToDate();
}

void QuickPanel::preload(ActionRunner& runner)
{
    show(runner, false, true);
}

void QuickPanel::toggle(ActionRunner& runner)
{
    WindowPresenter& presenter = WindowPresenter::shared();
    if (presenter.isVisible(id)) {
        // Every press toggles, whatever animation runs: a panel given the keyboard a moment ago
        // counts as having it, though the window manager may not have handed it over yet.
        if (presenter.holdsKeyboard(id))
            presenter.hide(id);
        else
            presenter.makeKey(id);
        return;
    }
    runner.refreshPlatformStatus();
    runner.setLastStatus(QString());
    StagingCenter::shared().setPanelShowsAll(false);
    PeopleFinderQuery::shared().setOpen(false);
    PeopleFinderQuery::shared().setQuery(QString());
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
