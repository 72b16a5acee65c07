/*
 * Draws the waiting-room card and animates its coming and going. The constructor builds the fixed
 * widgets once; after that each changed() from the model runs rebuild(), which compares the new
 * state with the one last shown, refills the labels, makes the person rows anew and announces the
 * result to the panel. A card that goes while on screen fades first and is announced as gone only
 * when the fade ends. Folding runs a second step after the rebuild, which springs in whatever the
 * fold brought into view.
 */
#include "zoomlink/views/waiting_room_section.h"

#include "ui/accessible_control.h"
#include "ui/brand.h"
#include "ui/motion_effect.h"
#include "ui/motion_fade.h"
#include "ui/panel_icon_button.h"
#include "ui/panel_labels.h"
#include "ui/panel_text_target.h"
#include "ui/prominent_button.h"
#include "ui/rounded_box.h"
#include "ui/symbols.h"
#include "ui/typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace larkspan {

namespace {

// A row of labels that answers a click anywhere over it.
class LabelRowButton : public QAbstractButton {
public:
    LabelRowButton()
        : row_(new QHBoxLayout(this))
    {
        row_->setContentsMargins(0, 0, 0, 0);
        row_->setSpacing(5);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    QHBoxLayout* row() const { return row_; }
    QSize sizeHint() const override { return row_->sizeHint(); }
    QSize minimumSizeHint() const override { return row_->minimumSize(); }

protected:
    // QAbstractButton leaves painting to its subclasses; the labels in the row draw themselves, so
    // nothing remains to be drawn here.
    void paintEvent(QPaintEvent*) override { }
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QHBoxLayout* row_;
};

} // namespace

WaitingRoomSection::WaitingRoomSection(ActionRunner& runner, ZoomLink& zoom, bool compact, QWidget* parent)
    : PeopleSection(parent)
    , model_(runner, zoom)
    , compact_(compact)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    card_ = cardBox(6);
    outer->addWidget(card_);
    auto* stack = new QVBoxLayout(card_);
    stack->setContentsMargins(6, 6, 6, 6);
    stack->setSpacing(4);

    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(5);
    auto* header = new LabelRowButton;
    header->setToolTip(waitingRoom::headerHelp);
    header_ = header;
    headerIcon_ = new QLabel;
    count_ = new QLabel;
    count_->setFont(Typography::font(TextStyle::caption, QFont::DemiBold));
    chevron_ = new QLabel;
    header->row()->addWidget(headerIcon_);
    header->row()->addWidget(count_);
    header->row()->addWidget(chevron_);
    header->row()->addStretch(1);
    connect(header_, &QAbstractButton::clicked, &model_, &WaitingRoomModel::toggleExpanded);
    // The header opens and closes the list of who waits; it reads as the count it shows.
    AccessibleControl control;
    // Read when asked for, so the accessible name follows the count through later rebuilds.
    control.name = [this] { return count_->text(); };
    control.expanded = [this] { return model_.expanded(); };
    control.press = [this] { model_.toggleExpanded(); };
    makeAccessible(header_, std::move(control));
    headerRow->addWidget(header_, 1);
    admit_ = new QPushButton;
    admit_->setFocusPolicy(Qt::TabFocus);
    admit_->setFont(Typography::font(TextStyle::caption, QFont::DemiBold));
    connect(admit_, &QPushButton::clicked, &model_, &WaitingRoomModel::admitWaiting);
    headerRow->addWidget(admit_);
    stack->addLayout(headerRow);

    summary_ = new QLabel;
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    summary_->setFont(Typography::font(TextStyle::caption2));
    stack->addWidget(summary_);

    rowBox_ = new QWidget;
    auto* rows = new QVBoxLayout(rowBox_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    stack->addWidget(rowBox_);

    more_ = new QLabel;
    more_->setFont(Typography::font(TextStyle::caption2));
    stack->addWidget(more_);

    admitEveryone_ = new QPushButton(waitingRoom::admitEveryoneTitle);
    admitEveryone_->setFlat(true);
    admitEveryone_->setFocusPolicy(Qt::TabFocus);
    admitEveryone_->setFont(Typography::font(TextStyle::caption2));
    connect(admitEveryone_, &QPushButton::clicked, &model_, &WaitingRoomModel::admitEveryone);
    admitEveryoneTarget_ = panelTextTarget(admitEveryone_);
    stack->addWidget(admitEveryoneTarget_, 0, Qt::AlignRight);

    connect(&model_, &WaitingRoomModel::changed, this, &WaitingRoomSection::rebuild);
    connect(&model_, &WaitingRoomModel::expandedChanged, this, &WaitingRoomSection::onExpandedChanged);
    // Nothing has been shown yet, so this first call can't stop at the comparison with the last
    // state; it fills the card and settles whether the section starts out shown.
    rebuild();
}

void WaitingRoomSection::onExpandedChanged()
{
    // Comes before the early return, so the new fold is announced even when there is nothing on
    // screen to animate.
    announceExpanded(header_);
    if (!hasContent() || !window()->isVisible())
        return;
    // The rebuild for this fold has already run, so visibility here is the new one. Unfolding
    // springs the rows; folding springs the summary, and only if it was not showing before, so a
    // line that stayed in place doesn't jump.
    if (model_.expanded() && rowBox_->isVisibleTo(this))
        springOpened(rowBox_);
    else if (!model_.expanded() && !summaryShownBefore_ && summary_->isVisibleTo(this))
        springOpened(summary_);
}

QString WaitingRoomSection::summaryText() const
{
    // isVisibleTo() asks whether the label would show if the section did, so the answer doesn't
    // depend on the panel being on screen.
    return summary_->isVisibleTo(this) ? summary_->text() : QString();
}

QString WaitingRoomSection::moreText() const
{
    return more_->isVisibleTo(this) ? more_->text() : QString();
}

void WaitingRoomSection::changeEvent(QEvent* event)
{
    PeopleSection::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // Colours and icon pixmaps are set during a rebuild and are not part of the state. Without
        // forgetting the last state, the rebuild would find it equal and keep the old palette's
        // colours.
        shown_.reset();
        rebuild();
    }
}

void WaitingRoomSection::rebuild()
{
    // Must be read before anything below shows or hides the summary, and before the early return,
    // so that it is up to date for onExpandedChanged().
    summaryShownBefore_ = summary_->isVisibleTo(this);
    const WaitingRoomState m = model_.state();
    // Rows are made afresh only when they change, so a button under the pointer stays put.
    if (shown_ && *shown_ == m)
        return;
    // Stored before the fade-out branch, so a further changed() with the same state during the
    // fade stops at the comparison above.
    shown_ = m;
    // hasContent() stays true until the fade ends, which keeps the panel's slot open meanwhile.
    // Returning here leaves the old rows and texts in place for the fade to draw. Off screen, or
    // with motion disabled, the card goes at once through the code below.
    if (!m.visible && hasContent() && isVisible() && motion_.enabled()) {
        if (!fadingOut_)
            fadeOut();
        return;
    }
    if (fadingOut_) {
        // Someone is waiting again before the card had gone: it stays, fully drawn.
        fade_.cancel();
        fadingOut_ = false;
        card_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        MotionEffect::clear(card_);
    }
    // Detaching takes the row out of the layout at once, so the panel doesn't measure it along
    // with the new rows. Deletion waits for the event loop because this may be running inside a
    // click on one of the row's own buttons.
    for (QWidget* w : rows_) {
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
    }
    rows_.clear();

    if (m.visible) {
        const QColor secondary = Typography::foreground(Foreground::secondary);
        const QColor warn = Brand::color(BrandRole::warnText);
        headerIcon_->setPixmap(Symbols::pixmap(
            QStringLiteral("person.badge.clock.fill"), 10, 2.0, Brand::color(BrandRole::accent)));
        headerIcon_->setFixedSize(12, 12);
        count_->setText(m.count);
        setLabelColor(count_, Typography::foreground(Foreground::primary));
        chevron_->setPixmap(Symbols::pixmap(m.chevron, 9, 2.0, secondary));
        chevron_->setFixedSize(11, 11);
        admit_->setText(m.admitTitle);
        admit_->setToolTip(m.admitHelp);
        admit_->setDefault(true);
        setProminent(admit_);

        summary_->setVisible(m.summary.has_value());
        summary_->setText(m.summary.value_or(QString()));
        setLabelColor(summary_, warn);

        for (const WaitingRowState& r : m.rows) {
            QWidget* w = row(r);
            rowBox_->layout()->addWidget(w);
            rows_ << w;
        }
        // A box layout skips hidden widgets together with their spacing, so a folded list leaves
        // no gap between its neighbours.
        rowBox_->setVisible(!m.rows.isEmpty());
        more_->setVisible(m.more.has_value());
        more_->setText(m.more.value_or(QString()));
        setLabelColor(more_, secondary);
        // Hides the wrapper rather than the button, since the wrapper is what takes up space in
        // the stack.
        admitEveryoneTarget_->setVisible(m.admitEveryone);
        // A borderless button in the panel reads in the panel's tint.
        QPalette tinted = admitEveryone_->palette();
        tinted.setColor(QPalette::ButtonText, Brand::color(BrandRole::accent));
        admitEveryone_->setPalette(tinted);
    }
    // Worked out before announce() overwrites hasContent(). A card caught in the middle of its
    // fade-out still counts as having content, so it doesn't fade in again.
    const bool appearing = m.visible && !hasContent();
    announce(m.visible);
    if (appearing && window()->isVisible())
        fadeIn();
}

void WaitingRoomSection::fadeIn()
{
    // announce() has already shown the card, so it is made transparent here before the animation
    // begins; otherwise it could flash fully drawn.
    MotionEffect::on(card_)->setOpacity(0);
    fade_ = motion_.run(easeOutTiming(0.2), [card = QPointer<QWidget>(card_)](double p) {
        if (!card)
            return;
        // The effect draws the card through an offscreen picture: it goes once the card is opaque.
        if (p >= 1)
            MotionEffect::clear(card);
        else
            MotionEffect::on(card)->setOpacity(p);
    });
}

void WaitingRoomSection::fadeOut()
{
    // Tells rebuild() that a fade is already running, so it isn't started a second time, and that
    // there is a fade to undo if someone starts waiting again.
    fadingOut_ = true;
    card_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    fade_ = motion_.run(
        easeInTiming(0.2),
        [card = QPointer<QWidget>(card_)](double p) {
            if (card)
                MotionEffect::on(card)->setOpacity(1 - p);
        },
        [this] {
            fadingOut_ = false;
            card_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
            MotionEffect::clear(card_);
            // Only now does the section hide and the panel measure itself again; doing so earlier
            // would cut the fade short.
            announce(false);
        });
}

void WaitingRoomSection::springOpened(QWidget* part)
{
    // Response 0.3 s, damping 0.85: what opened drops into place from under the header.
    spring_ = enter({ part }, motion_, springTiming(0.3, 0.85), { .offset = QPointF(0, -8) });
}

// Builds one person's row without a parent; rebuild() adds it to the row box's layout, which gives
// it one, and later removes it.
QWidget* WaitingRoomSection::row(const WaitingRowState& r)
{
    auto* w = new QWidget;
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new MiddleElidedLabel(r.name);
    name->setFont(Typography::font(TextStyle::caption));
    setLabelColor(name, Typography::foreground(Foreground::primary));
    texts->addWidget(name);
    if (r.reasonLine) {
        auto* reason = panelLabel(
            *r.reasonLine, Typography::font(TextStyle::caption2), Brand::color(BrandRole::warnText));
        reason->setObjectName(QStringLiteral("reason"));
        texts->addWidget(reason);
    }
    layout->addLayout(texts, 1);
    layout->addSpacing(2);
    if (r.busy)
        layout->addWidget(new MiniSpinner);
    auto* admit = new PanelIconButton(QStringLiteral("checkmark"), r.admitHelp);
    admit->setObjectName(QStringLiteral("admit"));
    admit->setAccessibleName(r.admitLabel);
    admit->setFocusPolicy(Qt::TabFocus);
    // The click handlers keep their own copy, because the row state passed in belongs to a local
    // of rebuild() that is gone by the time anyone clicks.
    const ZoomPerson person = r.person;
    connect(admit, &QAbstractButton::clicked, this, [this, person] { model_.admit(person); });
    layout->addWidget(admit);
    // Set only for people flagged by the name screen, so other rows offer no way to turn someone
    // away.
    if (r.removable) {
        auto* remove
            = new PanelIconButton(QStringLiteral("xmark"), 10, std::nullopt, waitingRoom::removeHelp);
        remove->setObjectName(QStringLiteral("remove"));
        remove->setAccessibleName(r.removeLabel);
        remove->setFocusPolicy(Qt::TabFocus);
        connect(remove, &QAbstractButton::clicked, this, [this, person] { model_.turnAway(person); });
        layout->addWidget(remove);
    }
    return w;
}

} // namespace larkspan
