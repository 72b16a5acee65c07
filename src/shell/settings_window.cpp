#include "shell/settings_window.h"

#include "panels/window_presenter.h"
#include "runner/action_runner.h"
#include "shell/about_window.h"
#include "shell/save_problem_line.h"
#include "shell/settings_view.h"
#include "ui/settings_nav.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace larkspan {

const QString SettingsWindow::id = QStringLiteral("settings");
const QString SettingsWindow::title = QStringLiteral("Larkspan Settings");

QSize settingsWindowSize(QSize wanted, QSize smallest, std::optional<QRect> workArea, int titleAllowance)
{
    QSize size = wanted.expandedTo(smallest);
    if (!workArea)
        return size;
    const QSize room(workArea->width(), workArea->height() - titleAllowance);
    return size.boundedTo(room).expandedTo(smallest);
}

void SettingsWindow::show(ActionRunner& runner)
{
    show(&runner, WindowPresenter::shared(), SettingsNav::shared());
}

void SettingsWindow::show(ActionRunner* runner, WindowPresenter& presenter, SettingsNav& nav)
{
    applicationIcon();
    if (presenter.window(id)) {
        presenter.show(id, title, {}, [] { return nullptr; });
        return;
    }
    // Each tab scrolls up and down on its own; where the window is narrower than a tab needs (a
    // small screen, large fonts) the view scrolls sideways rather than cutting controls off.
    auto* view = new SettingsView(nav, runner);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(view);
    QWidget* content = scroll;
    if (runner) {
        // While presets.json cannot be saved, a line above the tabs says so.
        content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new SaveProblemLine(runner->store(), content));
        column->addWidget(scroll);
    }
    std::optional<QRect> area;
    if (const auto available = presenter.workArea())
        area = available->toAlignedRect();
    const QSize size = settingsWindowSize(view->sizeHint(), smallest, area, titleAllowance);
    presenter.show(id, title, size, [content] { return content; });
    if (QWidget* window = presenter.window(id)) {
        window->setMinimumSize(smallest);
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

} // namespace larkspan
