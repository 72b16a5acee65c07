/*
 * Runs the welcome window: static functions open it and record its end, and a view draws whatever
 * page the model describes. A button or Return passes a command to the model, whose changed signal
 * makes render() build a new page and swap it into the stack. During the swap startMotion()
 * compares the page shown before with the new one and picks the animations. Their frames only
 * store progress values, which applyMotion() turns into offsets, scale and opacity. For a step to
 * slide, stepAdvanced has to arrive before changed, because render() uses up the flag it sets.
 */
#include "shell/onboarding.h"

#include "engine/preset_store.h"
#include "panels/interface_links.h"
#include "panels/window_presenter.h"
#include "platform/user_session.h"
#include "runner/action_runner.h"
#include "shell/about_window.h"
#include "shell/settings_window.h"
#include "shell/step_dots.h"
#include "ui/accessible_control.h"
#include "ui/brand.h"
#include "ui/focus_ring.h"
#include "ui/motion_effect.h"
#include "ui/panel_labels.h"
#include "ui/prominent_button.h"
#include "ui/rounded_box.h"
#include "ui/settings_nav.h"
#include "ui/symbols.h"
#include "ui/typography.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace larkspan {

const QString Onboarding::windowID = onboardingWindowId;
const QString Onboarding::title = QStringLiteral("Welcome to Larkspan");

// Registers show() as a callback, so code that knows only interfaceLinks can open this window.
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
            // Copied on each call, so the captured services stay intact if the factory runs again.
            // The runner, presenter and nav are captured by reference, here and in onDone, and
            // must outlive the window.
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
    // The whole settings value is copied and put back with one field changed, so the other
    // settings keep their values. It is saved before the window closes, and from then on
    // showIfNeeded() returns early.
    AppSettings settings = runner.store().settings();
    settings.onboarded = true;
    runner.store().setSettings(settings);
    runner.store().save();
    presenter.close(windowID);
    // This way out ends in the settings window; the panel's welcome hint and the panel itself
    // belong only to the other one.
    if (openMessages) {
        nav.select(SettingsTabTag::messages);
        SettingsWindow::show(&runner, presenter, nav);
        return;
    }
    // Also writes the user-defaults flag, so the hint survives a restart.
    runner.setShowPanelWelcome(true);
    // The hook is a toggle, so calling it with the panel already open would close it.
    if (!runner.interfaceHooks().isVisible(quickPanelWindowId))
        runner.interfaceHooks().toggleQuickPanel(runner);
}

namespace {

// The panel shortcut as a large key cap.
class KeyCap : public QLabel {
public:
    explicit KeyCap(const QString& text)
        : QLabel(text)
    {
        QFont f = Typography::system(Typography::scaled(34), QFont::DemiBold);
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
        // Ended before the label paints itself, since a widget takes only one active painter at a
        // time. The cap is drawn first so that the text lands on top of it.
        p.end();
        QLabel::paintEvent(e);
    }
};

// A centred text wrapped at a fixed width, as tall as its lines need (a centred widget in a box
// layout is otherwise given its one-line height).
void wrapAt(QLabel* label, int width)
{
    // Call this once the text and font are set: the height is measured here and doesn't follow
    // later changes.
    label->setFixedWidth(width);
    label->setMinimumHeight(label->heightForWidth(width));
}

// Builds the button's look only; the caller connects its command. The title doubles as the object
// name, so rewording a title also changes the name the button is found by.
QPushButton* pageButton(const OnboardingButton& b)
{
    auto* button = new QPushButton(b.title);
    button->setEnabled(b.enabled);
    // Return is left to the view's two shortcuts, which decide which button it presses.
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
        // Measured after the font is set, since the size hint depends on it: a hint of 90 gives a
        // minimum of 106.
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

// The meaning of page.icon depends on the kind: the text on the cap for a combo, a symbol's name
// for a symbol, and unused for the application icon.
QWidget* heroIcon(const OnboardingPage& page)
{
    switch (page.iconKind) {
    case OnboardingPage::Icon::appIcon: {
        auto* icon = new QLabel;
        // Asked for at a pixel ratio of 2, so up to 168 by 168 device pixels stand behind the 84
        // by 84 label and it stays sharp on dense screens.
        icon->setPixmap(Symbols::appIcon().pixmap(QSize(84, 84), 2.0));
        icon->setFixedSize(84, 84);
        icon->setScaledContents(true);
        auto* shadow = new QGraphicsDropShadowEffect(icon);
        // Black at 51 of 255, which is 20 % opacity.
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

// motion_ has to be initialised before model_, since the services it reads are moved into the
// model.
OnboardingView::OnboardingView(ActionRunner& runner, OnboardingServices services, QWidget* parent)
    : QWidget(parent)
    , motion_(services.motion.orDesktop())
    , model_(runner, std::move(services))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    stack_ = new QStackedWidget;
    // Empty placeholders for page indexes 0 to 4. They give render() a widget to replace in each
    // slot from its first call on.
    for (int i = 0; i < 5; ++i)
        stack_->addWidget(new QWidget);
    column->addWidget(stack_, 1);
    dots_ = new StepDots(motion_);
    column->addWidget(dots_, 0, Qt::AlignHCenter);

    for (auto key : { Qt::Key_Return, Qt::Key_Enter }) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // A disabled default button doesn't swallow the key; it falls through to the focused
            // button below.
            if (const auto b = model_.page().defaultButton(); b && b->enabled) {
                model_.perform(b->command);
                return;
            }
            // Where no primary button claims Return, it presses the button that has the keyboard,
            // as Space does.
            auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            // Only a button on the page now showing counts, so focus elsewhere in the application
            // is left alone.
            if (focused && focused->isEnabled() && currentPage()->isAncestorOf(focused))
                focused->animateClick();
        });
    }
    connect(&model_, &OnboardingModel::stepAdvanced, this, [this] { slideNext_ = true; });
    connect(&model_, &OnboardingModel::changed, this, &OnboardingView::render);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            model_.applicationActivated();
    });
    // The first page appears without animation, since shown_ is still empty and the view isn't
    // visible yet.
    render();
    FocusRing::install(this);
}

QWidget* OnboardingView::currentPage() const
{
    return stack_->currentWidget();
}

// Jumps to the end state of whatever is running. The motions are cancelled first so that no later
// frame overwrites the progress values set to 1 here, and applyMotion() then clears the effects
// from the page.
void OnboardingView::settleAnimations()
{
    for (const MotionHandle* motion : { &pageMotion_, &iconMotion_, &hintMotion_ })
        motion->cancel();
    delete pageGhost_;
    delete hintGhost_;
    pageProgress_ = iconProgress_ = hintProgress_ = 1;
    dots_->settle();
    applyMotion();
}

void OnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    model_.appeared();
}

// Builds the whole page anew on each change instead of updating widgets in place. A pointer to a
// widget inside a page therefore doesn't outlast the next change, and the animation code finds its
// targets by object name ("hero", "hintBox").
void OnboardingView::render()
{
    const OnboardingPage page = model_.page();
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("page%1").arg(page.index));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(32, 24, 32, 8);
    v->setSpacing(14);
    // Paired with the stretch after the content, this centres the block vertically and leaves the
    // footer at the bottom.
    v->addStretch(1);
    QWidget* icon = heroIcon(page);
    icon->setObjectName(QStringLiteral("hero"));
    v->addWidget(icon, 0, Qt::AlignHCenter);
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
    // The command is captured by value because the local page is gone by the time the button is
    // pressed.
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
        // A page that sets pluginCard must also carry a pluginButton, which is read here
        // unconditionally.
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
            // The card's width of 404 less its margins of 12 on both sides: 404 - 24 = 380.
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
        // The hint and its button share one box so that they fade as a unit.
        auto* hintBox = new QWidget;
        hintBox->setObjectName(QStringLiteral("hintBox"));
        auto* hintColumn = new QVBoxLayout(hintBox);
        hintColumn->setContentsMargins(0, 0, 0, 0);
        hintColumn->setSpacing(4);
        hintColumn->addWidget(hint, 0, Qt::AlignHCenter);
        if (page.hintButton) {
            auto* reveal = pageButton(*page.hintButton);
            connectButton(reveal, page.hintButton->command);
            hintColumn->addWidget(reveal, 0, Qt::AlignHCenter);
        }
        content->addWidget(hintBox);
    }
    v->addLayout(content);
    v->addStretch(1);
    if (page.footer) {
        auto* footer = pageButton(*page.footer);
        connectButton(footer, page.footer->command);
        v->addWidget(footer, 0, Qt::AlignHCenter);
    }

    // Replaces the slot's page; the old one goes later, since a press inside it may lead here.
    QWidget* outgoing = stack_->currentWidget();
    // The widget in the new page's slot. It is the outgoing one when the same step is redrawn, and
    // another one when the step changes.
    QWidget* old = stack_->widget(page.index);
    // Inserting shifts the old page up by one: for index 2 the new page sits at 2 and the old one
    // at 3, until its removal below brings the stack back to five.
    stack_->insertWidget(page.index, w);
    // Pictures of what leaves are taken while it still shows; frames wait for the new page.
    swapping_ = true;
    // Needs shown_ to hold the previous page still, so shown_ is updated only further down.
    startMotion(shown_, outgoing);
    swapping_ = false;
    stack_->removeWidget(old);
    old->hide();
    old->deleteLater();
    // Set after the removal, because taking out the current page makes the stack choose another
    // one by itself.
    stack_->setCurrentIndex(page.index);
    dots_->setCurrent(page.index, slideNext_ && isVisible());
    // Used up here, so one stepAdvanced gives one slide and a later redraw of the same step stays
    // put.
    slideNext_ = false;
    shown_ = page;
    // Puts the new page at its starting progress right away; otherwise it could show once in its
    // final place before the first frame.
    applyMotion();
}

void OnboardingView::startMotion(const std::optional<OnboardingPage>& before, QWidget* outgoing)
{
    const OnboardingPage page = model_.page();
    if (!before || !isVisible() || !motion_.enabled())
        return;
    // Makes a frame callback for one progress member: it stores the value and redraws from all of
    // them, so motions running together don't undo each other.
    auto frames = [this](double* progress) {
        return [this, progress](double p) {
            *progress = p;
            applyMotion();
        };
    };
    if (before->index != page.index) {
        // A change of index without stepAdvanced swaps the page at once.
        if (!slideNext_)
            return;
        // The step's spring (response 0.35 s, damping 0.85) carries the new page in from the
        // trailing edge and the old one out towards the leading edge, both fading.
        iconMotion_.cancel();
        hintMotion_.cancel();
        // These motions belonged to the page that leaves. At 1, the new page's symbol and hint
        // show in full and only the slide moves them.
        iconProgress_ = hintProgress_ = 1;
        delete hintGhost_;
        pageMotion_.cancel();
        // A step taken during a slide drops the earlier picture, so at most one old page is seen
        // leaving.
        delete pageGhost_;
        pageGhost_ = new MotionGhost(outgoing, this);
        pageProgress_ = 0;
        pageMotion_ = motion_.run(springTiming(0.35, 0.85), frames(&pageProgress_), [this] {
            delete pageGhost_;
            applyMotion();
        });
        return;
    }
    // Only turning green is animated; losing the green shows at once.
    if (page.iconGreen && !before->iconGreen) {
        // The permission arriving (damping 0.6) or the test passing (0.7): the green symbol
        // grows from its centre while it fades in.
        iconProgress_ = 0;
        iconMotion_ = motion_.run(springTiming(0.35, page.index == 1 ? 0.6 : 0.7), frames(&iconProgress_));
    }
    // Compares presence, not wording: a hint that changes from one text to another is replaced
    // without a fade.
    if (page.hint.isEmpty() != before->hint.isEmpty()) {
        hintMotion_.cancel();
        delete hintGhost_;
        // A vanished hint has no box on the new page, so a picture of the old one fades out in its
        // place. A hint that appears needs no picture, as its own box fades in.
        if (page.hint.isEmpty()) {
            if (QWidget* hint = outgoing->findChild<QWidget*>(QStringLiteral("hintBox")))
                hintGhost_ = new MotionGhost(hint, this);
        }
        hintProgress_ = 0;
        hintMotion_ = motion_.run(springTiming(0.35, 0.6), frames(&hintProgress_), [this] {
            delete hintGhost_;
            applyMotion();
        });
    }
}

// The one place where progress values become visible effects. It works from the current values
// alone, so it can be called at any time; during a swap it does nothing, because the stack's
// current page is still the old one.
void OnboardingView::applyMotion()
{
    QWidget* page = currentPage();
    if (!page || swapping_)
        return;
    // In right-to-left layouts the trailing edge is on the left, so the sign flips both directions
    // of travel.
    const qreal lead = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    const qreal travel = stack_->width();
    auto apply = [](QWidget* w, double progress, auto set) {
        // A page without a hint has no "hintBox", so the lookup may give null.
        if (!w)
            return;
        // Exactly 1 only on the last frame: a spring passes 1 on its way.
        if (progress == 1.0) {
            MotionEffect::clear(w);
            return;
        }
        set(MotionEffect::on(w));
    };
    apply(page, pageProgress_, [&](MotionEffect* e) {
        // With a width of 500 and progress 0.25, the new page stands at 375 and the old one's
        // picture at -125, always one width apart. At 1.02 the page overshoots to -10 before it
        // settles.
        e->setOffset(QPointF(lead * travel * (1 - pageProgress_), 0));
        e->setOpacity(pageProgress_);
    });
    if (pageGhost_) {
        pageGhost_->setOffset(QPointF(-lead * travel * pageProgress_, 0));
        pageGhost_->setOpacity(1 - pageProgress_);
    }
    apply(page->findChild<QWidget*>(QStringLiteral("hero")), iconProgress_, [&](MotionEffect* e) {
        e->setScale(iconProgress_);
        e->setOpacity(iconProgress_);
    });
    // While a picture is fading out, hintProgress_ belongs to it, so the page's own box is treated
    // as finished.
    apply(page->findChild<QWidget*>(QStringLiteral("hintBox")), hintGhost_ ? 1 : hintProgress_,
        [&](MotionEffect* e) { e->setOpacity(hintProgress_); });
    if (hintGhost_)
        hintGhost_->setOpacity(1 - hintProgress_);
}

} // namespace larkspan
