#include "shell/settings_window.h"

#include "panels/window_presenter.h"
#include "shell/about_window.h"
#include "shell/settings_view.h"
#include "ui/settings_nav.h"

namespace larkspan {

const QString SettingsWindow::id = QStringLiteral("settings");
const QString SettingsWindow::title = QStringLiteral("Larkspan Settings");

void SettingsWindow::show(ActionRunner& runner)
{
    show(&runner, WindowPresenter::shared(), SettingsNav::shared());
}

void SettingsWindow::show(ActionRunner* runner, WindowPresenter& presenter, SettingsNav& nav)
{
    applicationIcon();
    presenter.show(id, title, QSize(SettingsView::width, SettingsView::height),
        [runner, &nav] { return new SettingsView(nav, runner); });
}

} // namespace larkspan
