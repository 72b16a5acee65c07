#include "panels/quick_panel_view.h"

#include "meeting/question_radar.h"
#include "panels/hud_background.h"
#include "panels/panel_keyboard.h"
#include "panels/panel_shortcut.h"
#include "panels/question_chip.h"
#include "panels/quick_panel_view_parts.h"
#include "producer/staging_center.h"
#include "producer/views/blocker_card.h"
#include "producer/views/pending_row.h"
#include "producer/views/refine_menu.h"
#include "producer/views/staged_card.h"
#include "runner/action_runner.h"
#include "ui/brand.h"
#include "ui/capped_label.h"
#include "ui/keyboard_focus_ring.h"
#include "ui/menu_bar_icon.h"
#include "ui/motion_fade.h"
#include "ui/panel_editing.h"
#include "ui/panel_icon_button.h"
#include "ui/panel_labels.h"
#include "ui/panel_text_target.h"
#include "ui/quick_row_button.h"
#include "ui/symbols.h"
#include "ui/typography.h"
#include "zoomlink/people_finder_query.h"
#include "zoomlink/views/people_finder.h"
#include "zoomlink/views/waiting_room_section.h"
#include "zoomlink/zoom_link.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace larkspan {

using namespace quickPanelParts;

namespace {

QColor dotColor(DotTone tone, const QPalette& palette)
{
    switch (tone) {
    case DotTone::orange:
        return Typography::system(SystemColor::orange);
    case DotTone::green:
        return Typography::system(SystemColor::green);
    case DotTone::dim:
        break;
    }
    QColor c = Typography::foreground(Foreground::secondary, palette);
    c.setAlphaF(c.alphaF() * 0.55);
    return c;
}

QuickPanelModel* sharedModel(ActionRunner& runner, bool compact)
{
    return new QuickPanelModel({ runner, QuestionRadar::shared(), StagingCenter::shared(), ZoomLink::shared(),
                                   PanelEditing::shared(), PeopleFinderQuery::shared() },
        compact);
}

} // namespace

QuickPanelView::QuickPanelView(ActionRunner& runner, bool compact, QWidget* parent)
    : QuickPanelView(sharedModel(runner, compact), parent)
{
}

QuickPanelView::QuickPanelView(QuickPanelModel* model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    model_->setParent(this);
    setFocusPolicy(Qt::StrongFocus);
    keyboard_ = new PanelKeyboard(this);
    ring_ = new KeyboardFocusRing(this);
    build();
    connect(keyboard_, &PanelKeyboard::focusedStopChanged, this, [this] {
        // While a redraw holds the focus aside, the host is still at the keyboard.
        if (!refreshing_)
            followKeyboard();
    });
    connect(model_, &QuickPanelModel::stateChanged, this, &QuickPanelView::scheduleRefresh);
    connect(model_, &QuickPanelModel::remeasureRequested, this, &QuickPanelView::measure);
    connect(model_, &QuickPanelModel::hoveredQuestionChanged, this, &QuickPanelView::updateQuestionHover);
    connect(
        model_, &QuickPanelModel::chipScaleChanged, this, [this] { chip_->setScale(model_->chipScale()); });
    connect(model_, &QuickPanelModel::questionListHeightChanged, this, [this] {
        if (questionScroll_)
            questionScroll_->setFixedHeight(int(std::ceil(model_->questionListShownHeight())));
    });
    refresh();
}

void QuickPanelView::setMotion(Motion motion)
{
    motion_ = motion.orDesktop();
    chip_->setMotion(motion_);
    if (auto* waiting = waitingSlot_->findChild<WaitingRoomSection*>())
        waiting->setMotion(motion_);
}

QList<StagedCard*> QuickPanelView::stagedCards() const
{
    QList<StagedCard*> list;
    for (int i = 0; i < staged_->layout()->count(); ++i) {
        if (auto* card = qobject_cast<StagedCard*>(staged_->layout()->itemAt(i)->widget()))
            list << card;
    }
    return list;
}

void QuickPanelView::build()
{
    const QuickPanelState s = model_->state();
    setFixedWidth(s.width);

    background_ = new HUDBackground(this);
    static_cast<HUDBackground*>(background_)->setRadius(10);
    background_->lower();

    // The column scrolls when the panel is held at its height cap, so nothing in it is ever out of
    // reach; below the cap the panel is as tall as the column and nothing scrolls.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    body_ = new QWidget;
    // Its height is the column's height at the panel's width, never the minimum its wrapping
    // texts would give at their narrowest: that minimum would make the column scroll (and
    // rewrap narrower) in a panel that holds all of it.
    body_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    column_ = new QVBoxLayout(body_);
    column_->setContentsMargins(10, 6, 10, 8);
    column_->setSpacing(6);
    column_->setSizeConstraint(QLayout::SetNoConstraint);

    header_ = new QWidget;
    auto* header = new QHBoxLayout(header_);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(MenuBarIcon::pixmap(16, 2.0, Typography::foreground(Foreground::primary)));
    header->addWidget(icon);
    header->addWidget(panelLabel(QStringLiteral("Larkspan"), Typography::font(TextStyle::headline),
        Typography::foreground(Foreground::primary)));
    header->addStretch(1);
    headerCombo_ = panelLabel(
        {}, Typography::font(TextStyle::caption2), Typography::foreground(Foreground::secondary));
    header->addWidget(headerCombo_);
    column_->addWidget(header_);

    auto* grip = new QWidget;
    grip->setFixedHeight(26);
    auto* gripRow = new QHBoxLayout(grip);
    gripRow->setContentsMargins(0, 0, 0, 0);
    gripRow->setSpacing(2);
    dot_ = new PanelIconButton(QStringLiteral("circle.fill"), 8, std::nullopt, QString());
    connect(dot_, &QAbstractButton::clicked, model_, &QuickPanelModel::pressDot);
    gripRow->addWidget(dot_);
    gripRow->addStretch(1);
    gear_ = new PanelIconButton(
        QStringLiteral("gearshape"), 11, std::nullopt, QStringLiteral("Panel settings"));
    close_ = new PanelIconButton(QStringLiteral("xmark"), 10, std::nullopt, QStringLiteral("Close — Esc"));
    connect(gear_, &QAbstractButton::clicked, model_,
        [this] { model_->openSettings(SettingsTabTag::quickPanel); });
    connect(close_, &QAbstractButton::clicked, model_, &QuickPanelModel::close);
    // Out of sight keeps their room, so the grip row never shifts when they come and go; they
    // start as they are at rest and fade from then on.
    for (QWidget* control : { static_cast<QWidget*>(gear_), static_cast<QWidget*>(close_) }) {
        QSizePolicy keep = control->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        control->setSizePolicy(keep);
        control->setVisible(model_->controlsAlwaysVisible());
    }
    gripRow->addWidget(gear_);
    gripRow->addWidget(close_);
    column_->addWidget(grip);

    staged_ = new QWidget;
    stack(staged_, 6);
    column_->addWidget(staged_);
    // The people views' slots: the waiting room and the find-by-name spotlight.
    waitingSlot_ = new QWidget;
    stack(waitingSlot_, 6);
    waitingSlot_->hide();
    column_->addWidget(waitingSlot_);
    const auto remeasure = [this] { model_->remeasure(); };
    placeInPanelSlot(
        waitingSlot_, new WaitingRoomSection(model_->runner(), model_->zoom(), model_->compact()), remeasure);
    questions_ = new QWidget;
    stack(questions_, 6);
    chip_ = new QuestionChip([this] { model_->toggleQuestions(); }, questions_);
    chip_->setMotion(motion_);
    chip_->setScale(model_->chipScale());
    column_->addWidget(questions_);
    finderSlot_ = new QWidget;
    stack(finderSlot_, 6);
    finderSlot_->hide();
    column_->addWidget(finderSlot_);
    placeInPanelSlot(finderSlot_,
        new PeopleFinder(
            model_->runner(), model_->zoom(), model_->finder(), model_->compact(), &model_->editState()),
        remeasure);
    rows_ = new QWidget;
    stack(rows_, 2);
    column_->addWidget(rows_);

    footnote_ = new QWidget;
    auto* foot = new QHBoxLayout(footnote_);
    foot->setContentsMargins(0, 0, 0, 0);
    foot->setSpacing(5);
    foot->addWidget(
        symbolLabel(QStringLiteral("xmark.circle.fill"), 10, Typography::system(SystemColor::orange)), 0,
        Qt::AlignVCenter);
    footnoteText_ = panelLabel({}, Typography::font(TextStyle::caption2),
        Typography::foreground(Foreground::secondary), { .wrap = true, .maxLines = 3, .selectable = true });
    foot->addWidget(footnoteText_, 1);
    column_->addWidget(footnote_);

    hint_ = new QWidget;
    auto* hint = new QHBoxLayout(hint_);
    hint->setContentsMargins(0, 0, 0, 0);
    hint->setSpacing(6);
    hintText_ = panelLabel({}, Typography::font(TextStyle::caption),
        Typography::foreground(Foreground::secondary), { .wrap = true });
    hint->addWidget(hintText_, 1, Qt::AlignTop);
    auto* gotIt = new QPushButton(QStringLiteral("Got it"));
    gotIt->setFlat(true);
    gotIt->setFocusPolicy(Qt::TabFocus);
    gotIt->setFont(Typography::font(TextStyle::callout));
    tintLink(gotIt);
    connect(gotIt, &QPushButton::clicked, model_, &QuickPanelModel::dismissWelcome);
    hint->addWidget(panelTextTarget(gotIt), 0, Qt::AlignTop);
    column_->addWidget(hint_);
    column_->addStretch(1);
    scroll_->setWidget(body_);
    body_->setAutoFillBackground(false); // the scroll area gave it a fill; the panel's shows through
    outer->addWidget(scroll_);

    outline_ = new PanelOutline(this);
    outline_->setAttribute(Qt::WA_TransparentForMouseEvents);
    outline_->raise();
    showControls();
}

void QuickPanelView::scheduleRefresh()
{
    if (refreshPending_)
        return;
    refreshPending_ = true;
    QMetaObject::invokeMethod(this, &QuickPanelView::refreshNow, Qt::QueuedConnection);
}

void QuickPanelView::refreshNow()
{
    if (!refreshPending_)
        return;
    refreshPending_ = false;
    refresh();
}

void QuickPanelView::refresh()
{
    // These parts are made anew: a control of theirs that has the keyboard gets it back after.
    refreshing_ = true;
    PanelKeyboard::Held held;
    for (QWidget* part : { staged_, questions_, rows_ }) {
        if (held.index < 0)
            held = keyboard_->holdFocus(part);
    }
    const QuickPanelState s = model_->state();
    fillHeader(s);
    fillGrip(s);
    fillStaged(s);
    fillQuestions(s);
    fillRows(s);
    fillFootnote(s);
    fillHint(s);
    // A cut text the host opens whole takes more room: the questions list and the panel measure
    // again (the text itself stays, with the keyboard on it).
    for (auto* capped : body_->findChildren<CappedLabel*>()) {
        if (capped->property("remeasures").toBool())
            continue;
        capped->setProperty("remeasures", true);
        connect(capped, &CappedLabel::expanded, this, [this] {
            if (questionScroll_ && questionScroll_->widget())
                model_->setQuestionListHeight(measuredHeight(questionScroll_->widget(), width() - 20));
            measure();
        });
    }
    measure();
    keyboard_->restoreFocus(held);
    refreshing_ = false;
    followKeyboard();
    revealFocusLater();
}

void QuickPanelView::revealFocusLater()
{
    // Once the column is laid out anew: what arrived above the control with the keyboard may have
    // pushed it out of the panel's sight.
    QMetaObject::invokeMethod(
        this, [this] { keyboard_->revealFocusedStop(); }, Qt::QueuedConnection);
}

void QuickPanelView::followKeyboard()
{
    const bool inUse = keyboard_->focusedStop();
    if (inUse == keyboardInUse_)
        return;
    keyboardInUse_ = inUse;
    showControls();
    updateQuestionHover();
}

void QuickPanelView::fillHeader(const QuickPanelState& s)
{
    header_->setVisible(s.showHeader);
    headerCombo_->setText(s.comboText);
}

void QuickPanelView::fillGrip(const QuickPanelState& s)
{
    dot_->setTint(dotColor(s.dot.tone, palette()));
    dot_->setToolTip(s.dot.tooltip);
    dot_->setAccessibleName(s.dot.accessibleLabel);
    showControls();
}

// The settings and close buttons show under the pointer, to a screen reader, and while the host
// works the panel by keyboard (they are among the controls Tab reaches).
bool QuickPanelView::controlsShown() const
{
    return hovered_ || model_->controlsAlwaysVisible() || keyboardInUse_;
}

void QuickPanelView::showControls()
{
    const bool shown = controlsShown();
    for (QWidget* control : { static_cast<QWidget*>(gear_), static_cast<QWidget*>(close_) })
        MotionFade::on(control, easeOutTiming(0.12))->setShown(shown, motion_);
}

void QuickPanelView::fillFootnote(const QuickPanelState& s)
{
    footnote_->setVisible(!s.footnote.isEmpty());
    footnoteText_->setText(s.footnote);
}

void QuickPanelView::fillHint(const QuickPanelState& s)
{
    hint_->setVisible(!s.welcomeHint.isEmpty());
    hintText_->setText(s.welcomeHint);
}

void QuickPanelView::measure()
{
    const double h = measuredHeight(body_, width());
    lastMeasured_ = h;
    const double fitted = model_->measured(h);
    // A scroll bar only for a column taller than the cap allows. Otherwise the panel is about to
    // be as tall as the column, and a bar shown meanwhile would narrow it, rewrap its texts
    // taller and stay.
    scroll_->setVerticalScrollBarPolicy(h > fitted + 0.5 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void QuickPanelView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        model_->escape();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool QuickPanelView::focusNextPrevChild(bool next)
{
    return keyboard_->move(next);
}

void QuickPanelView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    model_->panelShown();
    // Each opening starts with no control singled out (Return then approves the newest draft),
    // unless a text is being edited in the panel.
    QWidget* focused = focusWidget();
    if (!qobject_cast<QLineEdit*>(focused) && !qobject_cast<QPlainTextEdit*>(focused))
        setFocus(Qt::OtherFocusReason);
    measure();
}

void QuickPanelView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    hovered_ = true;
    showControls();
}

void QuickPanelView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    hovered_ = false;
    showControls();
}

void QuickPanelView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Panel settings…"), model_,
        [this] { model_->openSettings(SettingsTabTag::quickPanel); });
    menu.addAction(
        QStringLiteral("Edit messages…"), model_, [this] { model_->openSettings(SettingsTabTag::messages); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Close"), model_, &QuickPanelModel::close);
    menu.exec(event->globalPos());
}

void QuickPanelView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    background_->setGeometry(rect());
    outline_->setGeometry(rect());
    revealFocusLater();
}

} // namespace larkspan
