/*
 * Draws the finder's state and turns clicks and typing into calls on the model. The constructor
 * builds the fixed widgets once and connects them; afterwards the model's changed signal leads to
 * rebuild, which reads the state, remakes the rows of spotlighted people and hits, and shows
 * either the opener or the search field. shown_ holds the state last drawn so that equal states
 * cost nothing. Row buttons do not alter the view themselves: they call the model, and any result
 * comes back through changed.
 */
#include "zoomlink/views/people_finder.h"

#include "ui/brand.h"
#include "ui/panel_editing.h"
#include "ui/panel_icon_button.h"
#include "ui/panel_labels.h"
#include "ui/quick_row_button.h"
#include "ui/rounded_box.h"
#include "ui/symbols.h"
#include "ui/typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace larkspan {

namespace {

// Gives box a vertical layout without margins. The box owns the layout, so the returned pointer
// must not be deleted.
QVBoxLayout* column(QWidget* box, int spacing)
{
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

PeopleFinder::PeopleFinder(ActionRunner& runner, ZoomLink& zoom, PeopleFinderQuery& finder, bool compact,
    PanelEditing* editState, QWidget* parent)
    : PeopleSection(parent)
    , model_(runner, zoom, finder, editState ? *editState : PanelEditing::shared())
    , compact_(compact)
{
    // Widgets are added in their order on screen: spotlighted people, opener, field, no-match
    // text, hits. rebuild only shows or hides them and never reorders.
    stack_ = column(this, 3);

    spotlightBox_ = new QWidget;
    column(spotlightBox_, 3);
    stack_->addWidget(spotlightBox_);

    opener_ = new QuickRowButton;
    opener_->setToolTip(peopleFinder::openerHelp);
    opener_->setAccessibleName(peopleFinder::openerTitle);
    // Reachable with Tab, but a click does not move the keyboard focus here.
    opener_->setFocusPolicy(Qt::TabFocus);
    opener_->row()->setSpacing(6);
    openerIcon_ = new QLabel;
    openerText_ = new QLabel(peopleFinder::openerTitle);
    openerText_->setFont(Typography::font(compact_ ? TextStyle::callout : TextStyle::body));
    opener_->row()->addWidget(openerIcon_);
    opener_->row()->addWidget(openerText_);
    opener_->row()->addStretch(1);
    connect(opener_, &QAbstractButton::clicked, &model_, &PeopleFinderModel::openFinder);
    stack_->addWidget(opener_);

    fieldRow_ = cardBox(6);
    auto* fieldLayout = new QHBoxLayout(fieldRow_);
    fieldLayout->setContentsMargins(8, 0, 0, 0);
    fieldLayout->setSpacing(6);
    fieldIcon_ = new QLabel;
    fieldLayout->addWidget(fieldIcon_);
    field_ = new QLineEdit;
    field_->setFrame(false);
    field_->setPlaceholderText(peopleFinder::placeholder);
    field_->setFont(Typography::font(compact_ ? TextStyle::callout : TextStyle::body));
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    fieldLayout->addWidget(field_, 1);
    auto* close = new PanelIconButton(QStringLiteral("xmark"), 10, std::nullopt, peopleFinder::closeHelp);
    close->setFocusPolicy(Qt::TabFocus);
    connect(close, &QAbstractButton::clicked, &model_, &PeopleFinderModel::closeFinder);
    fieldLayout->addWidget(close);
    stack_->addWidget(fieldRow_);

    noMatch_ = new QLabel;
    // Without this QLabel guesses the format and would render text that looks like markup.
    noMatch_->setTextFormat(Qt::PlainText);
    noMatch_->setWordWrap(true);
    noMatch_->setFont(Typography::font(TextStyle::caption2));
    noMatch_->setContentsMargins(8, 0, 0, 0);
    stack_->addWidget(noMatch_);

    hitBox_ = new QWidget;
    column(hitBox_, 0);
    stack_->addWidget(hitBox_);

    // textEdited fires for the user's typing only. With textChanged, the setText in rebuild would
    // come back here as a new query.
    connect(field_, &QLineEdit::textEdited, &model_, &PeopleFinderModel::setQuery);
    connect(field_, &QLineEdit::returnPressed, &model_, &PeopleFinderModel::pressReturn);
    connect(&model_, &PeopleFinderModel::changed, this, &PeopleFinder::rebuild);
    // changed reports only later changes, so the first state is drawn by hand.
    rebuild();
}

void PeopleFinder::changeEvent(QEvent* event)
{
    PeopleSection::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // Colours and tinted pixmaps are fixed when drawn, and the state itself has not changed,
        // so without the reset rebuild would return early and keep the old ones.
        shown_.reset();
        rebuild();
    }
}

void PeopleFinder::clearRows(QList<QWidget*>& rows)
{
    // A row may be the sender of the click that led here: it goes once the click is over.
    for (QWidget* row : rows) {
        row->hide();
        // Leaving the parent also takes the row out of the box's layout at once, so new rows do
        // not share the space with old ones waiting for deletion.
        row->setParent(nullptr);
        row->deleteLater();
    }
    rows.clear();
}

void PeopleFinder::rebuild()
{
    const PeopleFinderState m = model_.state();
    const QString query = model_.query();
    // Done before the early return, so the field follows the query even when the rest is
    // unchanged. Equal text is left alone because setText moves the cursor to the end, which would
    // disturb typing in the middle.
    if (field_->text() != query)
        field_->setText(query);
    // Rows are made afresh only when they change, so a row under the pointer stays put while
    // something elsewhere moves.
    if (shown_ && *shown_ == m)
        return;
    shown_ = m;
    const QColor secondary = Typography::foreground(Foreground::secondary);

    clearRows(spotlightRows_);
    // clearRows takes a list of QWidget pointers, so the typed list is copied over and emptied
    // separately.
    QList<QWidget*> oldHits(hitRows_.begin(), hitRows_.end());
    hitRows_.clear();
    clearRows(oldHits);

    // When the section is not visible the rows are already gone and the fixed widgets keep their
    // last look; only the announcement below still matters.
    if (m.visible) {
        for (const SpotlightRowState& row : m.spotlighted) {
            QWidget* w = spotlightRow(row);
            spotlightBox_->layout()->addWidget(w);
            spotlightRows_ << w;
        }
        // An empty box is hidden, since a visible one would still take the stack's spacing.
        spotlightBox_->setVisible(!m.spotlighted.isEmpty());

        // The opener and the field row take turns: exactly one of them is shown while the section
        // is visible.
        opener_->setVisible(!m.open);
        const int iconSize = Typography::pixelSize(TextStyle::caption);
        openerIcon_->setPixmap(Symbols::pixmap(QStringLiteral("magnifyingglass"), iconSize, 2.0, secondary));
        openerIcon_->setFixedSize(iconSize + 2, iconSize + 2);
        setLabelColor(openerText_, secondary);

        fieldRow_->setVisible(m.open);
        fieldIcon_->setPixmap(Symbols::pixmap(QStringLiteral("magnifyingglass"), iconSize, 2.0, secondary));
        fieldIcon_->setFixedSize(iconSize + 2, iconSize + 2);

        noMatch_->setVisible(m.noMatch.has_value());
        noMatch_->setText(m.noMatch.value_or(QString()));
        setLabelColor(noMatch_, secondary);

        for (const FinderHitState& hit : m.hits) {
            QuickRowButton* w = hitRow(hit);
            hitBox_->layout()->addWidget(w);
            hitRows_ << w;
        }
        hitBox_->setVisible(!m.hits.isEmpty());
    }

    const bool fieldShown = m.visible && m.open;
    // Focus is taken only on the step from hidden to shown. Taking it on every rebuild would pull
    // the keyboard back whenever a hit or spinner changed.
    if (fieldShown && !fieldShown_)
        field_->setFocus(Qt::OtherFocusReason);
    fieldShown_ = fieldShown;
    // Comes last, when every child already has its new visibility.
    announce(m.visible);
}

QWidget* PeopleFinder::spotlightRow(const SpotlightRowState& row)
{
    auto* w = new QWidget;
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(8, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(
        symbolLabel(QStringLiteral("person.crop.rectangle.fill"), 10, Brand::color(BrandRole::accent)));
    auto* name = new MiddleElidedLabel(row.name);
    name->setFont(Typography::font(TextStyle::caption, QFont::DemiBold));
    setLabelColor(name, Typography::foreground(Foreground::primary));
    layout->addWidget(name);
    layout->addWidget(panelLabel(peopleFinder::spotlightedWord, Typography::font(TextStyle::caption2),
        Typography::foreground(Foreground::secondary)));
    layout->addSpacing(2);
    // Takes the spare width, so the spinner and the remove button stay at the right edge.
    layout->addStretch(1);
    if (row.busy)
        layout->addWidget(new MiniSpinner);
    auto* remove = new PanelIconButton(QStringLiteral("xmark"), 10, std::nullopt, row.removeHelp);
    remove->setAccessibleName(row.removeHelp);
    remove->setFocusPolicy(Qt::TabFocus);
    // Copied because row refers to the state local to rebuild, while the lambda lives as long as
    // the button.
    const ZoomPerson person = row.person;
    connect(remove, &QAbstractButton::clicked, this, [this, person] { model_.unspotlight(person); });
    layout->addWidget(remove);
    return w;
}

// Makes one clickable result. The caller adds it to the box and records it in hitRows_, which is
// how the next rebuild finds it for removal.
QuickRowButton* PeopleFinder::hitRow(const FinderHitState& hit)
{
    auto* button = new QuickRowButton;
    button->setToolTip(hit.help);
    button->setAccessibleName(hit.help);
    button->setFocusPolicy(Qt::TabFocus);
    QHBoxLayout* row = button->row();
    row->setSpacing(6);
    auto* name = new MiddleElidedLabel(hit.name);
    name->setFont(Typography::font(compact_ ? TextStyle::callout : TextStyle::body));
    setLabelColor(name, Typography::foreground(Foreground::primary));
    // The name takes all spare width, which lines the marks up on the right.
    row->addWidget(name, 1);
    row->addSpacing(4);
    const int small = Typography::pixelSize(TextStyle::caption2);
    const QColor secondary = Typography::foreground(Foreground::secondary);
    if (hit.handRaised) {
        auto* hand = symbolLabel(QStringLiteral("hand.raised.fill"), small, Brand::color(BrandRole::accent));
        hand->setObjectName(QStringLiteral("handRaised"));
        row->addWidget(hand);
    }
    if (hit.cameraOff) {
        auto* camera = symbolLabel(QStringLiteral("video.slash"), small, secondary);
        camera->setObjectName(QStringLiteral("cameraOff"));
        camera->setToolTip(peopleFinder::cameraOffHelp);
        row->addWidget(camera);
    }
    // The spinner takes the place of the Return hint; the two are never shown together.
    if (hit.busy) {
        row->addWidget(new MiniSpinner);
    } else if (hit.returnHint) {
        auto* hint = panelLabel(peopleFinder::returnHint, Typography::font(TextStyle::caption2), secondary);
        hint->setObjectName(QStringLiteral("returnHint"));
        row->addWidget(hint);
    }
    const ZoomPerson person = hit.person;
    // A press closes the finder, and the resulting rebuild can remove this very button while its
    // click is still running. That is why clearRows uses deleteLater and not delete.
    connect(button, &QAbstractButton::clicked, this, [this, person] { model_.pressHit(person); });
    return button;
}

} // namespace larkspan
