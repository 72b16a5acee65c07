#include "shell/onboarding.h"

#include "engine/action_runner.h"
#include "engine/preset_store.h"
#include "panels/accessible_control.h"
#include "panels/interface_links.h"
#include "panels/panel_labels.h"
#include "panels/prominent_button.h"
#include "panels/rounded_box.h"
#include "panels/symbols.h"
#include "panels/typography.h"
#include "panels/window_presenter.h"
#include "platform/user_session.h"
#include "shell/about_window.h"
#include "shell/brand.h"
#include "shell/settings_nav.h"
#include "shell/settings_window.h"

#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace larkspan {

const QString Onboarding::windowID = onboardingWindowId;
const QString Onboarding::title = QStringLiteral("Welcome to Larkspan");

void Onboarding::install()
{
    interfaceLinks::setShowOnboarding([](ActionRunner& runner) { show(runner); });
}

void Onboarding::showIfNeeded(ActionRunner& runner)
{
    if (runner.store().settings().onboarded)
        return;
    show(runner);
}

void Onboarding::show(ActionRunner& runner)
{
    show(runner, WindowPresenter::shared(), SettingsNav::shared());
}

void Onboarding::show(
    ActionRunner& runner, WindowPresenter& presenter, SettingsNav& nav, OnboardingServices services)
{
    // The window shows the application's icon, as the settings and About windows do.
    applicationIcon();
    presenter.show(
        windowID, title, size,
        [&runner, &presenter, &nav, services]() mutable {
            OnboardingServices s = services;
            s.onDone = [&runner, &presenter, &nav](
                           bool openMessages) { done(runner, openMessages, presenter, nav); };
            s.close = [&presenter] { presenter.close(windowID); };
            s.revealApp
                = [] { platform::userSession().workspace().reveal(QCoreApplication::applicationFilePath()); };
            return new OnboardingView(runner, std::move(s));
        },
        WindowAnchor::center, false);
}

void Onboarding::done(ActionRunner& runner, bool openMessages, WindowPresenter& presenter, SettingsNav& nav)
{
    AppSettings settings = runner.store().settings();
    settings.onboarded = true;
    runner.store().setSettings(settings);
    runner.store().save();
    presenter.close(windowID);
    if (openMessages) {
        nav.setTab(QStringLiteral("messages"));
        SettingsWindow::show(&runner, presenter, nav);
        return;
    }
    // Also writes the user-defaults flag, so the hint survives a restart.
    runner.setShowPanelWelcome(true);
    if (!runner.interfaceHooks().isVisible(quickPanelWindowId))
        runner.interfaceHooks().toggleQuickPanel(runner);
}

namespace {

// The five marks under the pages: the current step a capsule, the others small dots.
class StepDots : public QWidget {
public:
    StepDots()
    {
        setFixedSize(5 * 6 + 10 + 4 * 8, 8);
        // Read as where the host is; the marks alone say nothing to a screen reader.
        AccessibleControl control;
        control.role = QAccessible::StaticText;
        control.name = [this] { return QStringLiteral("Step %1 of 5").arg(current_ + 1); };
        makeAccessible(this, std::move(control));
    }
    void setCurrent(int index)
    {
        current_ = index;
        update();
        if (QAccessible::isActive()) {
            QAccessibleEvent changed(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&changed);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        qreal x = 0;
        for (int i = 0; i < 5; ++i) {
            const bool current = i == current_;
            const qreal w = current ? 16 : 6;
            p.setBrush(
                Typography::foreground(current ? Foreground::primary : Foreground::quaternary, palette()));
            p.drawRoundedRect(QRectF(x, 1, w, 6), 3, 3);
            x += w + 8;
        }
    }

private:
    int current_ = 0;
};

// The panel shortcut as a large key cap.
class KeyCap : public QLabel {
public:
    explicit KeyCap(const QString& text)
        : QLabel(text)
    {
        QFont f = Typography::system(34, QFont::DemiBold);
        setFont(f);
        setContentsMargins(16, 16, 16, 16);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Typography::foreground(Foreground::quaternary, palette()));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        p.end();
        QLabel::paintEvent(e);
    }
};

// A centred text wrapped at a fixed width, as tall as its lines need (a centred widget in a box
// layout is otherwise given its one-line height).
void wrapAt(QLabel* label, int width)
{
    label->setFixedWidth(width);
    label->setMinimumHeight(label->heightForWidth(width));
}

QPushButton* pageButton(const OnboardingButton& b)
{
    auto* button = new QPushButton(b.title);
    button->setEnabled(b.enabled);
    button->setAutoDefault(false);
    button->setObjectName(b.title);
    switch (b.style) {
    case OnboardingButton::Style::primary:
    case OnboardingButton::Style::prominent: {
        button->setFont(Typography::font(TextStyle::body, QFont::DemiBold));
        button->setMinimumHeight(30);
        setProminent(button);
        break;
    }
    case OnboardingButton::Style::standard:
        button->setFont(Typography::font(TextStyle::body));
        button->setMinimumHeight(30);
        button->setMinimumWidth(button->sizeHint().width() + 16);
        break;
    case OnboardingButton::Style::link:
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(Typography::font(TextStyle::caption));
        QPalette p = button->palette();
        p.setColor(QPalette::ButtonText, Typography::foreground(Foreground::secondary));
        button->setPalette(p);
        break;
    }
    return button;
}

QWidget* heroIcon(const OnboardingPage& page)
{
    switch (page.iconKind) {
    case OnboardingPage::Icon::appIcon: {
        auto* icon = new QLabel;
        icon->setPixmap(Symbols::appIcon().pixmap(QSize(84, 84), 2.0));
        icon->setFixedSize(84, 84);
        icon->setScaledContents(true);
        auto* shadow = new QGraphicsDropShadowEffect(icon);
        shadow->setColor(QColor(0, 0, 0, 51));
        shadow->setBlurRadius(12);
        shadow->setOffset(0, 3);
        icon->setGraphicsEffect(shadow);
        return icon;
    }
    case OnboardingPage::Icon::combo:
        return new KeyCap(page.icon);
    case OnboardingPage::Icon::symbol:
        break;
    }
    const QColor tint
        = page.iconGreen ? Typography::system(SystemColor::green) : Brand::color(BrandRole::accent);
    return symbolLabel(page.icon, 48, tint);
}

} // namespace

OnboardingView::OnboardingView(ActionRunner& runner, OnboardingServices services, QWidget* parent)
    : QWidget(parent)
    , model_(runner, std::move(services))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    stack_ = new QStackedWidget;
    for (int i = 0; i < 5; ++i)
        stack_->addWidget(new QWidget);
    column->addWidget(stack_, 1);
    dots_ = new StepDots;
    column->addWidget(dots_, 0, Qt::AlignHCenter);

    for (auto key : { Qt::Key_Return, Qt::Key_Enter }) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (const auto b = model_.page().defaultButton(); b && b->enabled)
                model_.perform(b->command);
        });
    }
    connect(&model_, &OnboardingModel::stepAdvanced, this, [this] { slideNext_ = true; });
    connect(&model_, &OnboardingModel::changed, this, &OnboardingView::render);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            model_.applicationActivated();
    });
    render();
}

QWidget* OnboardingView::currentPage() const
{
    return stack_->currentWidget();
}

void OnboardingView::settleAnimations()
{
    if (!slide_)
        return;
    slide_->setCurrentTime(slide_->duration());
    slide_->stop();
}

void OnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    model_.appeared();
}

void OnboardingView::render()
{
    const OnboardingPage page = model_.page();
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("page%1").arg(page.index));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(32, 24, 32, 8);
    v->setSpacing(14);
    v->addStretch(1);
    v->addWidget(heroIcon(page), 0, Qt::AlignHCenter);
    auto* title = panelLabel(page.title, Typography::font(TextStyle::title2, QFont::Bold),
        Typography::foreground(Foreground::primary), { .wrap = true });
    title->setAlignment(Qt::AlignHCenter);
    title->setObjectName(QStringLiteral("title"));
    v->addWidget(title);
    auto* body = panelLabel(page.body, Typography::font(TextStyle::callout),
        Typography::foreground(Foreground::secondary), { .wrap = true });
    body->setAlignment(Qt::AlignHCenter);
    wrapAt(body, 400);
    body->setObjectName(QStringLiteral("body"));
    v->addWidget(body, 0, Qt::AlignHCenter);

    auto* content = new QVBoxLayout;
    content->setSpacing(page.index == 4 ? 12 : 10);
    auto connectButton = [this](QPushButton* b, OnboardingCommand command) {
        connect(b, &QPushButton::clicked, this, [this, command] { model_.perform(command); });
    };
    if (page.pluginCard) {
        // The card box of the other cards; painted, not a palette, so the button inside keeps
        // its own frame and padding.
        auto* card = cardBox(8);
        card->setObjectName(QStringLiteral("pluginCard"));
        auto* c = new QVBoxLayout(card);
        c->setContentsMargins(12, 12, 12, 12);
        c->setSpacing(8);
        auto* label = new QHBoxLayout;
        label->addWidget(symbolLabel(
            QStringLiteral("square.grid.3x3.fill"), 12, Typography::foreground(Foreground::primary)));
        label->addWidget(panelLabel(QStringLiteral("Stream Deck detected"),
            Typography::font(TextStyle::callout, QFont::Medium),
            Typography::foreground(Foreground::primary)));
        label->addStretch();
        c->addLayout(label);
        auto* row = new QHBoxLayout;
        auto* install = pageButton(*page.pluginButton);
        connectButton(install, page.pluginButton->command);
        row->addWidget(install);
        if (page.pluginBusy)
            row->addWidget(new MiniSpinner);
        row->addStretch();
        c->addLayout(row);
        if (!page.pluginMessage.isEmpty()) {
            auto* message = panelLabel(page.pluginMessage, Typography::font(TextStyle::caption),
                Typography::foreground(Foreground::secondary), { .wrap = true });
            message->setMaximumWidth(380);
            c->addWidget(message);
        }
        card->setFixedWidth(404);
        content->addWidget(card, 0, Qt::AlignHCenter);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    for (const OnboardingButton& b : page.content) {
        auto* button = pageButton(b);
        connectButton(button, b.command);
        buttons->addWidget(button);
    }
    if (page.waiting) {
        auto* spinner = new MiniSpinner;
        spinner->setObjectName(QStringLiteral("waiting"));
        buttons->addWidget(spinner);
    }
    buttons->addStretch();
    content->addLayout(buttons);
    if (!page.hint.isEmpty()) {
        auto* hint = panelLabel(page.hint, Typography::font(TextStyle::caption),
            Typography::foreground(Foreground::secondary), { .wrap = true });
        hint->setAlignment(Qt::AlignHCenter);
        wrapAt(hint, 380);
        hint->setObjectName(QStringLiteral("hint"));
        // The step in words holds a command to copy.
        hint->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* hintColumn = new QVBoxLayout;
        hintColumn->setSpacing(4);
        hintColumn->addWidget(hint, 0, Qt::AlignHCenter);
        if (page.hintButton) {
            auto* reveal = pageButton(*page.hintButton);
            connectButton(reveal, page.hintButton->command);
            hintColumn->addWidget(reveal, 0, Qt::AlignHCenter);
        }
        content->addLayout(hintColumn);
    }
    v->addLayout(content);
    v->addStretch(1);
    if (page.footer) {
        auto* footer = pageButton(*page.footer);
        connectButton(footer, page.footer->command);
        v->addWidget(footer, 0, Qt::AlignHCenter);
    }

    // Replaces the slot's page; the old one goes later, since a press inside it may lead here.
    QWidget* old = stack_->widget(page.index);
    stack_->insertWidget(page.index, w);
    stack_->removeWidget(old);
    old->hide();
    old->deleteLater();
    stack_->setCurrentIndex(page.index);
    static_cast<StepDots*>(dots_)->setCurrent(page.index);
    if (slideNext_ && isVisible()) {
        // The new page comes in from the trailing edge.
        if (slide_)
            slide_->stop();
        auto* slide = new QPropertyAnimation(w, "pos", w);
        slide_ = slide;
        slide->setDuration(350);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        slide->setStartValue(QPoint(stack_->width() / 3, 0));
        slide->setEndValue(QPoint(0, 0));
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
    slideNext_ = false;
}

} // namespace larkspan
