#include "shell/settings_view.h"

#include "shell/settings_nav.h"
#include "shell/settings_tabs.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace larkspan {

namespace {

// What a tab shows until its own content is registered.
QWidget* placeholder(const SettingsTab& tab)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(tab.label, page);
    title->setAlignment(Qt::AlignCenter);
    title->setEnabled(false);
    layout->addStretch();
    layout->addWidget(title);
    layout->addStretch();
    return page;
}

} // namespace

SettingsView::SettingsView(SettingsNav& nav, ActionRunner* runner, QWidget* parent)
    : QTabWidget(parent)
    , nav_(nav)
{
    setObjectName(QStringLiteral("settingsView"));
    setDocumentMode(true);
    for (const SettingsTab& tab : settingsTabs()) {
        const SettingsTabFactory factory = settingsTabFactory(tab.tag);
        QWidget* page = factory && runner ? factory(*runner) : placeholder(tab);
        page->setObjectName(tab.tag);
        addTab(page, tab.label);
    }
    setFixedSize(width, height);
    applyAccent();
    followNav(nav_.tab());

    connect(&nav_, &SettingsNav::tabChanged, this, &SettingsView::followNav);
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        // The host's click writes the tag back; a change that came from the tag does not.
        if (syncing_ || index < 0 || index >= settingsTabs().size())
            return;
        nav_.setTab(settingsTabs()[index].tag);
    });
}

void SettingsView::followNav(const QString& tag)
{
    const int index = settingsTabIndex(tag);
    if (index < 0 || index == currentIndex())
        return;
    syncing_ = true;
    setCurrentIndex(index);
    syncing_ = false;
}

void SettingsView::applyAccent()
{
}

bool SettingsView::event(QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyAccent();
    return QTabWidget::event(event);
}

} // namespace larkspan
