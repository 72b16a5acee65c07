#include "panels/quick_panel.h"

#include "engine/event_log.h"
#include "engine/preset_store.h"
#include "panels/panel_shortcut.h"
#include "panels/presented_window.h"
#include "panels/quick_panel_view.h"
#include "panels/shortcut_recorder_press.h"
#include "panels/window_presenter.h"
#include "producer/staging_center.h"
#include "runner/action_runner.h"
#include "zoomlink/people_finder_query.h"

#include <QKeyEvent>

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

// A key that asks nothing of the panel itself: one that only modifies others, and the menu key,
// whose context menu follows when the press is left alone.
bool passesThrough(int key)
{
    return isModifierKey(key) || key == Qt::Key_Menu || key == Qt::Key_unknown;
}

// A key pressed in the panel that no row's shortcut (nor the view, for Escape) took. Qt answers a window's
// shortcuts only once it counts that window as the active one, and on a busy machine the window manager can
// hand the panel the keyboard (and the host press a row's key) before Qt has caught up: the
// press is the host's all the same, so the row it names fires here. Any other key, one that
// comes while the rows wait for an edit, and a row's key with a modifier still held (Alt of the
// hotkey, let go after the digit) are written down rather than lost.
bool takeRowKey(QKeyEvent* event)
{
    QWidget* window = WindowPresenter::shared().window(QuickPanel::id);
    auto* view = window ? window->findChild<QuickPanelView*>() : nullptr;
    if (!view || passesThrough(event->key()))
        return false;
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        if (!event->isAutoRepeat()) {
            const QKeyCombination pressed(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key()));
            eventLog::log(QStringLiteral("panel"), QStringLiteral("SKIP"), 0,
                QStringLiteral("key %1 pressed in the panel: no row has it")
                    .arg(QKeySequence(pressed).toString()));
        }
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        view->model().escape();
        return true;
    }
    const QKeySequence pressed(event->key());
    const QuickPanelState s = view->model().state();
    for (const QuickRowState& row : s.rows) {
        const QKeySequence key = panelShortcut(row.item, true);
        if (key.isEmpty() || key != pressed)
            continue;
        if (!s.rowKeysArmed) {
            eventLog::log(QStringLiteral("panel"), QStringLiteral("SKIP"), 0,
                QStringLiteral("key %1 pressed while a text in the panel is being edited")
                    .arg(key.toString()));
            return true;
        }
        view->model().pressRow(row.item);
        return true;
    }
    if (event->isAutoRepeat())
        return true;
    const QString text = event->text();
    const bool printable = text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace();
    eventLog::log(QStringLiteral("panel"), QStringLiteral("SKIP"), 0,
        QStringLiteral("key %1 pressed in the panel: no row has it")
            .arg(printable ? text : QKeySequence(event->key()).toString()));
    return true;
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
    if (auto* window = qobject_cast<PresentedWindow*>(presenter.window(id)))
        window->setKeyIntake(takeRowKey);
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
    // Each press goes by what the screen shows. A show the window manager has not carried out
    // yet shows nothing, so a press meanwhile brings the panel up rather than taking it away.
    if (presenter.isOnScreen(id)) {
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
