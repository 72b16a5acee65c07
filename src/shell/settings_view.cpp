#include "shell/settings_view.h"

#include "shell/settings_tabs.h"
#include "ui/brand.h"
#include "ui/focus_ring.h"
#include "ui/form_scroll_area.h"
#include "ui/settings_nav.h"
#include "ui/symbols.h"
#include "ui/typography.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTabBar>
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
    title->setFont(Typography::font(TextStyle::title3));
    title->setEnabled(false);
    layout->addStretch();
    layout->addWidget(title);
    layout->addStretch();
    return page;
}

// A page that scrolls is no Tab stop of its own, where nothing would show it held the keyboard
// and Space would do nothing: Tab goes to the controls inside, and reaching one scrolls it into
// view. Lists and text fields, which do take keys, keep their stop.
void leaveScrollingToControls(QWidget* page)
{
    for (QScrollArea* area : page->findChildren<QScrollArea*>()) {
        if (area->metaObject() == &QScrollArea::staticMetaObject)
            area->setFocusPolicy(Qt::NoFocus);
    }
}

} // namespace

SettingsView::SettingsView(SettingsNav& nav, ActionRunner* runner, QWidget* parent)
    : QTabWidget(parent)
    , nav_(nav)
{
    setObjectName(QStringLiteral("settingsView"));
    setDocumentMode(true);
    setUsesScrollButtons(false);
    tabBar()->setExpanding(false);
    tabBar()->setDrawBase(true);
    setIconSize(QSize(14, 14));
    // Seven tabs share 640 points: callout text keeps every one in view.
    tabBar()->setFont(Typography::font(TextStyle::callout));
    setStyleSheet(QStringLiteral("QTabWidget::tab-bar { alignment: center; }"));
    for (const SettingsTab& tab : settingsTabs()) {
        QWidget* page = tab.factory && runner ? tab.factory(*runner) : placeholder(tab);
        page->setObjectName(settingsTabText(tab.tag));
        leaveScrollingToControls(page);
        // A page taller than the window (a small screen, large fonts) scrolls under the tabs.
        auto* scroll = new FormScrollArea;
        scroll->setObjectName(page->objectName());
        scroll->setWidget(page);
        addTab(scroll, tab.label);
    }
    focusRing_ = FocusRing::install(this);
    applyAccent();
    followNav(nav_.tab());

    connect(&nav_, &SettingsNav::tabChanged, this, &SettingsView::followNav);
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        // The host's click writes the tag back; a change that came from the tag does not.
        if (syncing_ || index < 0 || index >= settingsTabs().size())
            return;
        nav_.setTab(settingsTabText(settingsTabs()[index].tag));
    });
}

QWidget* SettingsView::page(int index) const
{
    auto* scroll = qobject_cast<QScrollArea*>(widget(index));
    return scroll ? scroll->widget() : nullptr;
}

QWidget* SettingsView::currentPage() const
{
    return page(currentIndex());
}

QSize SettingsView::sizeHint() const
{
    return QSize(width, height).expandedTo(minimumSizeHint());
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
    // Controls inside every tab take the brand's accent for selection and focus.
    QPalette p = QGuiApplication::palette();
    const QColor accent = Brand::color(BrandRole::accent, Brand::isDark(p));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Brand::textOn(accent));
    setPalette(p);
    const QColor tint = Typography::foreground(Foreground::primary, p);
    for (int i = 0; i < count() && i < settingsTabs().size(); ++i)
        setTabIcon(i, QIcon(Symbols::pixmap(settingsTabs()[i].symbol, 14, devicePixelRatioF(), tint)));
}

bool SettingsView::event(QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyAccent();
    return QTabWidget::event(event);
}

} // namespace larkspan
