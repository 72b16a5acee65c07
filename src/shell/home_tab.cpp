/*
 * Draws the Home tab from a snapshot of the model's inputs and builds it again whenever the model
 * emits changed(). The constructor lays out the fixed hero once; render() then puts tiles, cards
 * and checklist into a fresh widget and swaps it for current_. A click goes back to the model, as
 * a HomeAction for tiles and cards or as a direct call for the checklist buttons, and a change it
 * causes comes round as another render(). Show and hide events tell the model when to poll and
 * when the checklist may take a test result.
 */
#include "shell/home_tab.h"

#include "producer/producer_setup.h"
#include "runner/action_runner.h"
#include "shell/onboarding.h"
#include "ui/accessible_control.h"
#include "ui/brand.h"
#include "ui/form_scroll_area.h"
#include "ui/panel_labels.h"
#include "ui/prominent_button.h"
#include "ui/rounded_box.h"
#include "ui/symbols.h"
#include "ui/typography.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace larkspan {

namespace {

QColor tintColor(HomeTint tint)
{
    switch (tint) {
    case HomeTint::green:
        return Typography::system(SystemColor::green);
    case HomeTint::red:
        return Typography::system(SystemColor::red);
    case HomeTint::orange:
        return Typography::system(SystemColor::orange);
    // Leaves the switch for the shared return below, so a value outside the enum also gets the
    // secondary colour.
    case HomeTint::secondary:
        break;
    }
    return Typography::foreground(Foreground::secondary);
}

// One of the palette's fills, read at every paint.
RoundedBox::Colour brandFill(BrandRole role)
{
    return [role] { return Brand::color(role); };
}

// A status tile: the whole box takes clicks; only an actionable one lights up under the pointer.
class TileView : public RoundedBox {
public:
    TileView(const HomeTile& tile, std::function<void()> action)
        : RoundedBox(10, brandFill(BrandRole::cardFill))
        , actionable_(tile.actionable)
        , action_(std::move(action))
    {
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(12, 12, 12, 12);
        h->setSpacing(10);
        auto* icon = symbolLabel(tile.icon, 18, tintColor(tile.tint));
        icon->setFixedWidth(24);
        h->addWidget(icon, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(panelLabel(tile.title, Typography::font(TextStyle::subheadline, QFont::DemiBold),
            Typography::foreground(Foreground::primary)));
        auto* detail = panelLabel(
            tile.detail, Typography::font(TextStyle::caption), Typography::foreground(Foreground::secondary));
        // An explicit minimum replaces the label's own, which is as wide as its text; a long
        // meeting status then can't force the grid wider than the window.
        detail->setMinimumWidth(10);
        texts->addWidget(detail);
        h->addLayout(texts, 1);
        if (tile.actionable)
            h->addWidget(symbolLabel(
                QStringLiteral("chevron.right"), 9, Typography::foreground(Foreground::tertiary)));
        setAccessibleName(tile.accessibleLabel());
        // A tile that acts reads as a button a screen reader can press; the others as text.
        const QString name = tile.accessibleLabel();
        // The closures below outlive the constructor, and tile is only a reference to an element
        // of render()'s local list. They therefore hold their own copy of the name, and reach the
        // action through the member.
        AccessibleControl control;
        control.role = actionable_ ? QAccessible::Button : QAccessible::StaticText;
        control.name = [name] { return name; };
        if (actionable_) {
            control.press = [this] {
                if (action_)
                    action_();
            };
        }
        makeAccessible(this, std::move(control));
        setObjectName(tile.title);
        if (actionable_) {
            setCursor(Qt::PointingHandCursor);
            setFocusPolicy(Qt::StrongFocus);
        }
    }

protected:
    void enterEvent(QEnterEvent*) override
    {
        if (actionable_)
            setFill(brandFill(BrandRole::hoverFill));
    }
    // Needs no check of actionable_: a tile that never lit up just gets the fill it already has.
    void leaveEvent(QEvent*) override { setFill(brandFill(BrandRole::cardFill)); }
    void keyPressEvent(QKeyEvent* e) override
    {
        const bool press
            = e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        if (actionable_ && press && e->modifiers() == Qt::NoModifier && !e->isAutoRepeat()) {
            if (action_)
                action_();
            return;
        }
        // Other keys go on to the base class, and so do the auto-repeats of a held one, so holding
        // a key down performs the action once.
        RoundedBox::keyPressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The release has to land inside the box, so dragging off the tile before letting go
        // cancels the click. actionable_ isn't asked here: homeTiles() gives the other tiles
        // HomeAction::none, for which perform() returns at once.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && action_)
            action_();
    }

private:
    bool actionable_;
    std::function<void()> action_;
};

// What names a control across a rebuild of the tab: a button's text, else its accessible name.
QString controlKey(QWidget* widget)
{
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text() + u'|' + widget->accessibleName();
    return widget->accessibleName();
}

// Comes back without a parent; the layout that it is added to hands it to the row or card, which
// then owns it.
QPushButton* smallButton(const QString& title, bool prominent = false)
{
    auto* b = new QPushButton(title);
    b->setFont(Typography::font(TextStyle::callout));
    if (prominent)
        b->setDefault(false), b->setAutoDefault(false);
    return b;
}

// The urgent flag picks the warning colours for the wash, the icon and the button together;
// otherwise all three use the accent. The action runs on each click of the button, not on a click
// elsewhere in the card, unlike a tile.
QWidget* cardView(const HomeCard& card, std::function<void()> action)
{
    auto* box = new RoundedBox(10, brandFill(card.urgent ? BrandRole::warnWash : BrandRole::accentWash));
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(12, 12, 12, 12);
    h->setSpacing(10);
    h->addWidget(
        symbolLabel(card.icon, 16, Brand::color(card.urgent ? BrandRole::warnText : BrandRole::accent)), 0,
        Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(panelLabel(card.title, Typography::font(TextStyle::subheadline, QFont::DemiBold),
        Typography::foreground(Foreground::primary)));
    texts->addWidget(panelLabel(card.body, Typography::font(TextStyle::caption),
        Typography::foreground(Foreground::secondary), { .wrap = true }));
    h->addLayout(texts, 1);
    auto* button = smallButton(card.button, true);
    // Drawn by a style sheet: a desktop style lightens a palette-coloured button until white
    // text no longer reads on it.
    setFilled(button, Brand::color(card.urgent ? BrandRole::warnText : BrandRole::accent));
    // Measured after the font and the style sheet are set, since both change the size hint. A hint
    // of 60 gives a minimum width of 76.
    button->setMinimumWidth(button->sizeHint().width() + 16);
    // With the button as context the connection, and the action stored in it, go when the card is
    // deleted.
    QObject::connect(button, &QPushButton::clicked, button, std::move(action));
    h->addWidget(button, 0, Qt::AlignTop);
    box->setObjectName(card.title);
    return box;
}

// Takes over the button, which the caller creates and connects. The texts get all the spare width,
// so the buttons of successive rows line up at the right edge.
QWidget* checklistRow(const QString& title, const QString& caption, QPushButton* button)
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(
        panelLabel(title, Typography::font(TextStyle::callout), Typography::foreground(Foreground::primary)));
    texts->addWidget(panelLabel(caption, Typography::font(TextStyle::caption),
        Typography::foreground(Foreground::secondary), { .wrap = true }));
    h->addLayout(texts, 1);
    h->addWidget(button, 0, Qt::AlignTop);
    return w;
}

} // namespace

HomeTab::HomeTab(ActionRunner& runner, HomeTabServices services, QWidget* parent)
    : QWidget(parent)
    , model_(runner,
          [&] {
              if (!services.showOnboarding)
                  services.showOnboarding = [&runner] { Onboarding::show(runner); };
              return std::move(services);
          }())
    , runner_(runner)
{
    auto* scroll = new FormScrollArea;
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* hero = new QVBoxLayout;
    hero->setContentsMargins(0, 8, 0, 8);
    hero->setSpacing(6);
    auto* icon = new QLabel;
    // Asks for 56 by 56 at a pixel ratio of 2, so up to 112 by 112 real pixels; the scaled
    // contents fit them to the fixed label and stay sharp on a dense screen.
    icon->setPixmap(Symbols::appIcon().pixmap(QSize(56, 56), 2.0));
    icon->setFixedSize(56, 56);
    icon->setScaledContents(true);
    hero->addWidget(icon, 0, Qt::AlignHCenter);
    hero->addWidget(panelLabel(QStringLiteral("Larkspan"), Typography::font(TextStyle::title2, QFont::Bold),
                        Typography::foreground(Foreground::primary)),
        0, Qt::AlignHCenter);
    hero->addWidget(panelLabel(QStringLiteral("Runs the chat while you run the room."),
                        Typography::font(TextStyle::callout), Typography::foreground(Foreground::secondary)),
        0, Qt::AlignHCenter);
    column->addLayout(hero);

    // Holds the one widget that render() replaces. The hero above stays as it is, and the stretch
    // below keeps short content at the top.
    dynamic_ = new QVBoxLayout;
    dynamic_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(dynamic_);
    column->addStretch();
    scroll->setWidget(page);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    connect(&model_, &HomeTabModel::changed, this, &HomeTab::render);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            model_.applicationActivated();
    });
    // The first build happens while the tab is hidden: there is no old content to swap out, and
    // the checklist is reported as off screen until showEvent.
    render();
}

void HomeTab::render()
{
    // One snapshot serves the whole build, so that tiles, cards and checklist can't contradict
    // each other if the state moves on meanwhile.
    const HomeInputs in = model_.inputs();
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    const QList<HomeTile> tiles = homeTiles(in);
    for (int i = 0; i < tiles.size(); ++i) {
        // Copied out because the list ends with this call while the tile's closure lives on. Two
        // tiles fit a row: indexes 0, 1 and 2 land at (0, 0), (0, 1) and (1, 0).
        const HomeAction action = tiles[i].action;
        grid->addWidget(new TileView(tiles[i], [this, action] { model_.perform(action); }), i / 2, i % 2);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    v->addLayout(grid);

    for (const HomeCard& card : shownCards(in)) {
        const HomeAction action = card.action;
        v->addWidget(cardView(card, [this, action] { model_.perform(action); }));
    }

    // Kept for the end of the method too, where the model learns whether the checklist is on
    // screen.
    const bool checklist = showsChecklist(in);
    if (checklist) {
        auto* box = new RoundedBox(10, brandFill(BrandRole::cardFill));
        box->setObjectName(QStringLiteral("checklist"));
        auto* c = new QVBoxLayout(box);
        c->setContentsMargins(12, 12, 12, 12);
        c->setSpacing(10);
        auto* header = new QHBoxLayout;
        header->setSpacing(6);
        header->addWidget(symbolLabel(QStringLiteral("checklist"), 11, Brand::color(BrandRole::accent)));
        header->addWidget(panelLabel(QStringLiteral("Before you go live"),
            Typography::font(TextStyle::subheadline, QFont::DemiBold),
            Typography::foreground(Foreground::primary)));
        header->addStretch();
        c->addLayout(header);
        if (checklistHasLinksRow(in)) {
            auto* open = smallButton(QStringLiteral("Open folder"));
            connect(open, &QPushButton::clicked, this, [this] { model_.revealProducerFolder(); });
            c->addWidget(checklistRow(QStringLiteral("Update today's links"),
                QStringLiteral("Your producer reads current-workshop.md first."), open));
        }
        auto* test = smallButton(QStringLiteral("Test"));
        // The click sets the caption to "Testing…" and so leads to a render() that replaces this
        // very button before the click has returned.
        connect(test, &QPushButton::clicked, this, [this] { model_.runTest(); });
        c->addWidget(checklistRow(QStringLiteral("Test a message"), model_.testCaption(), test));
        const HomeSummonRow summon = summonPanelRow(in);
        auto* panel = smallButton(summon.button);
        connect(panel, &QPushButton::clicked, this, [this] { model_.togglePanel(); });
        c->addWidget(checklistRow(QStringLiteral("Summon the panel"), summon.caption, panel));
        v->addWidget(box);
    }

    // The content is built afresh: the keyboard keeps its place on the control of the same name.
    QWidget* focused = QApplication::focusWidget();
    // Asked before the old content is hidden, because hiding a widget takes the keyboard focus
    // away from it.
    const bool hadFocus = current_ && focused && current_->isAncestorOf(focused);
    const QString focusKey = hadFocus ? controlKey(focused) : QString();
    if (current_) {
        // Later: the press that led here may still be running inside the old content.
        dynamic_->removeWidget(current_);
        current_->hide();
        current_->deleteLater();
    }
    current_ = content;
    dynamic_->addWidget(content);
    if (hadFocus) {
        // The first focusable control with the same key wins. With the focus on "Test", the key
        // "Test|" finds the new button even though its caption has become "Testing…". If the
        // control is gone, as when a card has been dealt with, nothing is focused here.
        for (QWidget* w : content->findChildren<QWidget*>()) {
            if (w->focusPolicy() != Qt::NoFocus && controlKey(w) == focusKey) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    // Has to come last: this may take a waiting test result and emit changed(), which enters
    // render() again. By then current_ is the new content, and the nested call stops at the
    // model's unchanged flag.
    model_.setChecklistOnScreen(checklist && isVisible());
}

void HomeTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Goes first so that the immediate refresh runs before the inputs are read for the checklist.
    // That second call is needed because a build made while hidden reports the checklist as off
    // screen.
    model_.setOnScreen(true);
    model_.setChecklistOnScreen(showsChecklist(model_.inputs()));
}

void HomeTab::hideEvent(QHideEvent* event)
{
    // Stops the polling. A test result that arrives while the tab is hidden stays with the runner,
    // and the next showing of the checklist picks it up.
    QWidget::hideEvent(event);
    model_.setOnScreen(false);
    model_.setChecklistOnScreen(false);
}

} // namespace larkspan
