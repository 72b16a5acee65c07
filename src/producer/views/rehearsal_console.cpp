/*
 * Lays out the practice room and keeps it in step with its RehearsalConsoleModel. Typing, chips
 * and the Rehearse button call the model; its changed signal runs refresh, which takes one state
 * and passes it to the three rebuild methods. Each of those compares a key made from the state
 * with the key of its last build and leaves its widgets alone when they match. The list's height
 * is handled apart from this, by fitList, which runs after a rebuild and on layout requests caught
 * by the event filter.
 */
#include "producer/views/rehearsal_console.h"

#include "producer/views/blocker_card.h"
#include "producer/views/pending_row.h"
#include "producer/views/producer_view_parts.h"
#include "producer/views/refine_menu.h"
#include "producer/views/staged_card.h"
#include "ui/brand.h"
#include "ui/panel_labels.h"
#include "ui/settings_nav.h"
#include "ui/typography.h"

#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace larkspan {

namespace {

QColor accentAt(qreal opacity)
{
    QColor c = Brand::color(BrandRole::accent);
    c.setAlphaF(opacity);
    return c;
}

// takeAt() hands over the item, so it is deleted here, while its widget waits for the event loop
// because a click on it may have caused the rebuild. Widgets inside a nested layout are not
// reached: put only widgets and stretches straight into the layouts cleared with this.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
}

} // namespace

// Builds the widgets from top to bottom and connects the model's signals after that, since refresh
// touches nearly all of them. The closing refresh() fills in the first state, as no changed signal
// has arrived by then.
RehearsalConsole::RehearsalConsole(
    ActionRunner& runner, StagingCenter& staging, RehearsalConsoleModel::Options options, QWidget* parent)
    : QWidget(parent)
    , model_(runner, staging, std::move(options))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // 1. What approving here does.
    bannerSymbol_ = new QLabel;
    bannerText_ = textLabel(QString(), TextStyle::caption);
    auto* banner = new QHBoxLayout;
    banner->setSpacing(6);
    banner->addWidget(bannerSymbol_, 0, Qt::AlignTop);
    banner->addWidget(bannerText_, 1);
    column->addLayout(banner);

    // 2. The first-run checklist.
    firstRun_ = new RoundedBox(8, [] { return accentAt(0.08); });
    auto* card = new QVBoxLayout(firstRun_);
    card->setContentsMargins(10, 10, 10, 10);
    card->setSpacing(6);
    auto* title = textLabel(
        QStringLiteral("First rehearsal — try these"), TextStyle::caption, Foreground::primary, false);
    title->setFont(Typography::font(TextStyle::caption, QFont::Bold));
    auto* skip = plainButton(
        QStringLiteral("Skip"), TextStyle::caption, Typography::foreground(Foreground::secondary));
    connect(skip, &QPushButton::clicked, &model_, &RehearsalConsoleModel::skip);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(symbol(QStringLiteral("graduationcap.fill"), 10, Brand::color(BrandRole::accent)));
    head->addWidget(title);
    head->addStretch(1);
    head->addWidget(skip);
    card->addLayout(head);
    checklist_ = new QVBoxLayout;
    checklist_->setSpacing(6);
    card->addLayout(checklist_);
    card->addWidget(
        textLabel(QStringLiteral("Tap a chip, press Return, watch the draft arrive. If it doesn't sound like "
                                 "you, fix the skill now — not mid-workshop."),
            TextStyle::caption2, Foreground::secondary));
    column->addWidget(firstRun_);

    // 3. The phrase chips.
    chips_ = new QWidget;
    auto* chipColumn = new QVBoxLayout(chips_);
    chipColumn->setContentsMargins(0, 0, 0, 0);
    chipColumn->setSpacing(6);
    auto* trySaying = textLabel(QStringLiteral("Try saying"), TextStyle::caption, Foreground::primary, false);
    trySaying->setFont(Typography::font(TextStyle::caption, QFont::Bold));
    chipColumn->addWidget(trySaying);
    chipGrid_ = new QGridLayout;
    chipGrid_->setHorizontalSpacing(6);
    chipGrid_->setVerticalSpacing(6);
    chipColumn->addLayout(chipGrid_);
    column->addWidget(chips_);
    noPhrases_
        = textLabel(QStringLiteral("Turn on a skill in Step 2 and save — practice phrases appear here."),
            TextStyle::caption, Foreground::secondary);
    column->addWidget(noPhrases_);

    // 4. The ask row.
    field_ = new QLineEdit;
    field_->setAccessibleName(QStringLiteral("Ask your producer"));
    field_->setAccessibleDescription(
        QStringLiteral("Nothing can post from this room — approving here is pure practice."));
    rehearse_ = prominentButton(QStringLiteral("Rehearse"));
    auto* ask = new QHBoxLayout;
    ask->setSpacing(8);
    ask->addWidget(field_, 1);
    ask->addWidget(rehearse_);
    column->addLayout(ask);
    connect(field_, &QLineEdit::textEdited, &model_, &RehearsalConsoleModel::setText);
    connect(field_, &QLineEdit::returnPressed, &model_, &RehearsalConsoleModel::rehearse);
    connect(rehearse_, &QPushButton::clicked, &model_, &RehearsalConsoleModel::rehearse);

    // 5. The hint line.
    hint_ = textLabel(QString(), TextStyle::caption2);
    column->addWidget(hint_);

    // 6. The practice list.
    list_ = new QWidget;
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(6);
    scroll_ = new QScrollArea;
    scroll_->setWidget(list_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setMaximumHeight(240);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), which turns the background fill on for the widget it is
    // given.
    list_->setAutoFillBackground(false);
    column->addWidget(scroll_);
    // Entries added while the room is on screen show only once the event loop has run, and a
    // card changes height when it starts an edit: the list's height follows every layout change.
    list_->installEventFilter(this);

    connect(&model_, &RehearsalConsoleModel::changed, this, &RehearsalConsole::refresh);
    // The field is the context object, so the connection ends with it.
    connect(&model_, &RehearsalConsoleModel::focusRequested, field_, [this] { field_->setFocus(); });
    connect(&model_, &RehearsalConsoleModel::scrollRequested, this, &RehearsalConsole::scrollTo);
    refresh();
}

// Tells the model that the room is on screen; hideEvent is the counterpart. Qt also sends these
// events when the window is minimised and restored, so the pair can occur many times in one
// console's life.
void RehearsalConsole::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    model_.shown();
}

void RehearsalConsole::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    model_.hidden();
}

// Only watches: the event is passed on, and the list still handles its own layout request.
bool RehearsalConsole::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_ && event->type() == QEvent::LayoutRequest)
        fitList();
    return QWidget::eventFilter(watched, event);
}

// Works from a single snapshot so that the banner, chips, hint and list agree with each other. It
// can run on each change of the model, because the rebuild methods return early when their keys
// match.
void RehearsalConsole::refresh()
{
    const RehearsalState v = model_.state();
    const QColor bannerColor = Typography::system(v.meetingLive ? SystemColor::orange : SystemColor::green);
    setSymbol(bannerSymbol_, v.bannerSymbol, 11, bannerColor);
    bannerText_->setText(v.bannerText);

    firstRun_->setVisible(v.showFirstRun);
    rebuildFirstRun(v);
    chips_->setVisible(!v.phrases.isEmpty());
    noPhrases_->setVisible(v.phrases.isEmpty());
    rebuildChips(v);

    // While the user types, the model already holds the same text, so the field is left alone and
    // the caret stays put. The texts differ when the model has changed its own, and then the field
    // follows.
    if (field_->text() != model_.text())
        field_->setText(model_.text());
    field_->setPlaceholderText(v.placeholder);
    rehearse_->setEnabled(v.rehearseEnabled);
    hint_->setText(v.hint);
    QPalette p = hint_->palette();
    p.setColor(QPalette::WindowText,
        v.hintIsAccent ? Brand::color(BrandRole::accent) : Typography::foreground(Foreground::secondary));
    hint_->setPalette(p);
    rebuildList(v);
}

// The key joins symbol and label with a line break, so "ab" with "c" cannot be mistaken for "a"
// with "bc". An empty checklist matches the initial empty key, and nothing needs building.
void RehearsalConsole::rebuildFirstRun(const RehearsalState& v)
{
    QStringList key;
    for (const RehearsalState::ChecklistRow& r : v.checklist)
        key << r.symbol + u'\n' + r.label;
    if (key == checklistKey_)
        return;
    checklistKey_ = key;
    clearLayout(checklist_);
    for (const RehearsalState::ChecklistRow& r : v.checklist) {
        const QColor tint = r.completed ? Typography::system(SystemColor::green)
                                        : Typography::foreground(Foreground::secondary);
        QLabel* label = textLabel(r.label, TextStyle::caption, Foreground::primary, false);
        // label->font() gives a copy, so the strike-out takes effect only once the font is set
        // again.
        QFont font = label->font();
        font.setStrikeOut(r.completed);
        label->setFont(font);
        checklist_->addWidget(row({ symbol(r.symbol, 11, tint), label }, 6));
    }
}

// Lays the chips out row by row. The 176 in the column count is a 170 wide column plus the gap of
// 6: a width of 720 gives 4 columns. Widths below 540 count as 540 and give 3, which also covers a
// room that has no real size yet. The count is taken when the phrases change, not on each resize.
void RehearsalConsole::rebuildChips(const RehearsalState& v)
{
    QStringList key;
    for (const PracticePhrase& p : v.phrases)
        key << p.phrase + u'\n' + p.hint;
    if (key == chipsKey_)
        return;
    chipsKey_ = key;
    clearLayout(chipGrid_);
    // Columns at least 170 wide in the room's width.
    const int columns = std::max(1, (std::max(width(), 540)) / 176);
    for (int i = 0; i < v.phrases.size(); ++i) {
        const PracticePhrase phrase = v.phrases[i];
        auto* chip
            = new QPushButton(withoutAccelerators(QStringLiteral("“") + phrase.phrase + QStringLiteral("”")));
        chip->setFont(Typography::font(TextStyle::caption));
        chip->setToolTip(phrase.hint);
        chip->setCursor(Qt::PointingHandCursor);
        // HexArgb keeps the colour's transparency, which the plain name() would drop.
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 10px;"
                                           " padding: 4px 8px; text-align: left; }")
                                .arg(Typography::foreground(Foreground::quaternary).name(QColor::HexArgb)));
        connect(chip, &QPushButton::clicked, &model_, [this, phrase] { model_.tapChip(phrase.phrase); });
        // With 3 columns, chip 4 goes to row 1, column 1, both counted from zero.
        chipGrid_->addWidget(chip, i / columns, i % columns, Qt::AlignLeft);
    }
    // The chips keep to the leading edge; the spare width goes past the last column.
    for (int c = 0; c <= columns; ++c)
        chipGrid_->setColumnStretch(c, c == columns ? 1 : 0);
    // The minimum width holds the columns in place even when there are fewer chips than columns.
    for (int c = 0; c < columns; ++c)
        chipGrid_->setColumnMinimumWidth(c, 170);
}

// Rebuilding replaces every card, and with it any edit under way in one, so it is done only when
// the key changes. Anything that should redraw an entry must be part of the key. When draft "b"
// follows draft "a", the key goes from "a:newest" to "a", "b:newest", and the older card loses its
// mark.
void RehearsalConsole::rebuildList(const RehearsalState& v)
{
    QStringList key;
    for (const PendingInstruction& p : v.asks)
        key << p.id + (p.failed ? QStringLiteral(":failed") : QString());
    for (const StagedMessage& m : v.replies)
        key << m.id + (m.id == v.newestDraftId ? QStringLiteral(":newest") : QString());
    key << (v.showWarmupLine ? QStringLiteral("warm") : QString());
    // A filled list holds at least the closing stretch, so a count of zero means it has not been
    // built yet.
    if (key == listKey_ && listLayout_->count() > 0)
        return;
    listKey_ = key;
    clearLayout(listLayout_);

    if (v.showEmptyLine)
        listLayout_->addWidget(
            textLabel(QStringLiteral("Tap a chip to run your first rehearsal — drafts land here, "
                                     "exactly as they will live."),
                TextStyle::caption, Foreground::secondary));
    for (const PendingInstruction& p : v.asks)
        listLayout_->addWidget(new PendingRow(p, [this](const QString& id) { model_.dismissFailed(id); }));
    if (v.showWarmupLine)
        listLayout_->addWidget(
            textLabel(QStringLiteral("First reply can take a minute while your AI warms up."),
                TextStyle::caption2, Foreground::secondary));
    for (const StagedMessage& m : v.replies) {
        QWidget* card = nullptr;
        // A blocker has no draft to approve or refine: its card can be dismissed or lead to the
        // producer settings.
        if (m.kind == StagedKind::blocker) {
            // The id is copied into the callback because m refers to a state that is gone once
            // refresh returns.
            card = new BlockerCard(
                m, [this, id = m.id] { model_.dismiss(id); },
                [] { SettingsNav::shared().select(SettingsTabTag::producer); });
        } else {
            auto* menu = new RefineMenu(m, false,
                [this](const QString& path, const StagedMessage& draft) { model_.refine(path, draft); });
            card = new StagedCard(
                m, QStringLiteral("Sounds like me"), QStringLiteral("Practice approval — nothing was sent."),
                m.id == v.newestDraftId,
                // Whatever was typed into the card, nothing is posted.
                [this, m](const std::optional<QString>&) { model_.approvePractice(m); },
                [this, id = m.id] { model_.dismiss(id); }, menu);
        }
        // scrollTo finds a card by this name, so it must stay equal to the message id.
        card->setObjectName(m.id);
        listLayout_->addWidget(card);
    }
    // Takes up spare height so that the entries stay at the top. fitList skips it because it has
    // no widget.
    listLayout_->addStretch(1);
    fitList();
}

// Adds up the entries' heights and the gaps between them. Entries of 60, 50 and 70 with gaps of 6
// make 192, which becomes the height; five of 60 make 324 and are held at 240. An empty list gives
// 0.
void RehearsalConsole::fitList()
{
    // As tall as the entries at the list's width, up to 240; it scrolls beyond that. A new entry
    // is not yet shown (and takes no room) while it is being added: it counts all the same.
    const int width = std::max(scroll_->viewport()->width(), 200);
    int height = 0;
    int entries = 0;
    for (int i = 0; i < listLayout_->count(); ++i) {
        QWidget* w = listLayout_->itemAt(i)->widget();
        // isHidden() is also true for a child that has not been shown yet. The attribute is set
        // once show or hide has been called, so the two together pick out entries hidden on
        // purpose.
        if (!w || (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            continue;
        // Wrapped text grows taller as it gets narrower, so its height must be asked for at the
        // real width; the size hint assumes a width of its own.
        height += w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
        ++entries;
    }
    // Without this test an empty list would come out at minus one gap.
    if (entries > 1)
        height += (entries - 1) * listLayout_->spacing();
    scroll_->setFixedHeight(std::min(240, height));
}

// Brings the bottom of the named card to the bottom of the view. The card is looked up when the
// timer fires, not before, so one that has gone by then is simply skipped, and the timer itself
// lapses if the console is destroyed first.
void RehearsalConsole::scrollTo(const QString& id)
{
    // After the list is laid out with the new card.
    QTimer::singleShot(0, this, [this, id] {
        if (QWidget* card = list_->findChild<QWidget*>(id, Qt::FindDirectChildrenOnly)) {
            // Brings the list up to its new size first, so that the scroll bar's range can take in
            // the added card.
            list_->adjustSize();
            // bottom() is the last pixel inside the card, hence the 1. A card at 300 that is 80
            // tall ends at 379; in a view of 240 the bar goes to 140, which shows pixels 140 to
            // 379. A card that ends within the first view gives a negative number, raised to 0.
            scroll_->verticalScrollBar()->setValue(
                std::max(0, card->geometry().bottom() - scroll_->viewport()->height() + 1));
        }
    });
}

} // namespace larkspan
