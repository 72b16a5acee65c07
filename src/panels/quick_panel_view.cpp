#include "panels/quick_panel_view.h"

#include "engine/action_runner.h"
#include "meeting/question_radar.h"
#include "panels/hud_background.h"
#include "panels/panel_icon_button.h"
#include "panels/panel_labels.h"
#include "panels/panel_shortcut.h"
#include "panels/panel_text_target.h"
#include "panels/quick_row_button.h"
#include "panels/symbols.h"
#include "panels/typography.h"
#include "producer/staging_center.h"
#include "producer/views/blocker_card.h"
#include "producer/views/panel_edit_state.h"
#include "producer/views/pending_row.h"
#include "producer/views/refine_menu.h"
#include "producer/views/staged_card.h"
#include "shell/brand.h"
#include "shell/menu_bar_icon.h"
#include "zoomlink/people_finder_state.h"
#include "zoomlink/zoom_link.h"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace larkspan {

namespace {

constexpr double controlsFadeSeconds = 0.12;

// Takes every widget out of a container's layout: the kept ones stay alive for reuse, the rest go
// once the event that changed the state has finished (a row may be in the middle of its click).
void emptyLayout(QLayout* layout, const QSet<QWidget*>& keep = {})
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            if (!keep.contains(w)) {
                w->hide();
                w->deleteLater();
            }
        } else if (QLayout* inner = item->layout()) {
            emptyLayout(inner, keep);
            delete inner;
            item = nullptr;
        }
        delete item;
    }
}

QVBoxLayout* stack(QWidget* holder, int spacing)
{
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

// The thin outline over the whole panel.
class PanelOutline : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Brand::color(BrandRole::hairline, Brand::isDark(palette())), 0.5));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 10, 10);
    }
};

// A filled rounded rectangle behind its content: a row's result wash, a question's card.
class FilledBox : public QWidget {
public:
    FilledBox(QColor fill, qreal radius)
        : fill_(fill)
        , radius_(radius)
    {
    }
    std::function<void(bool)> onHover;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (fill_.alpha() == 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius_, radius_);
        p.fillPath(path, fill_);
    }
    void enterEvent(QEnterEvent*) override
    {
        if (onHover)
            onHover(true);
    }
    void leaveEvent(QEvent*) override
    {
        if (onHover)
            onHover(false);
    }

private:
    QColor fill_;
    qreal radius_;
};

// The questions chip: symbol, count and chevron on a soft fill, drawn at its pulse scale.
class QuestionChip : public QWidget {
public:
    QuestionChip(QString text, bool expanded, std::function<void()> onTap)
        : text_(std::move(text))
        , expanded_(expanded)
        , onTap_(std::move(onTap))
    {
        setFixedHeight(22);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(text_);
    }
    void setScale(double s)
    {
        scale_ = s;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c = QRectF(rect()).center();
        p.translate(c);
        p.scale(scale_, scale_);
        p.translate(-c);
        QColor fill = Typography::foreground(Foreground::quaternary, palette());
        fill.setAlphaF(fill.alphaF() * 0.5);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(path, fill);
        const qreal dpr = devicePixelRatioF();
        const QImage bubble = Symbols::image(
            QStringLiteral("questionmark.bubble.fill"), 10, dpr, Brand::color(BrandRole::accent));
        p.drawImage(QPointF(8, (height() - 10) / 2.0), bubble);
        p.setFont(Typography::font(TextStyle::caption, QFont::DemiBold));
        p.setPen(Typography::foreground(Foreground::primary, palette()));
        p.drawText(QRectF(23, 0, width() - 40, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
        const QImage chevron
            = Symbols::image(expanded_ ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 9,
                dpr, Typography::foreground(Foreground::secondary, palette()));
        p.drawImage(QPointF(width() - 8 - 9, (height() - 9) / 2.0), chevron);
    }
    void mouseReleaseEvent(QMouseEvent*) override { onTap_(); }

private:
    QString text_;
    bool expanded_;
    std::function<void()> onTap_;
    double scale_ = 1.0;
};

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
                                   PanelEditState::shared(), PeopleFinderState::shared() },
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
    build();
    connect(model_, &QuickPanelModel::stateChanged, this, &QuickPanelView::refresh);
    connect(model_, &QuickPanelModel::remeasureRequested, this, &QuickPanelView::measure);
    connect(model_, &QuickPanelModel::hoveredQuestionChanged, this, &QuickPanelView::updateQuestionHover);
    connect(model_, &QuickPanelModel::chipScaleChanged, this, [this] {
        if (auto* chip = static_cast<QuestionChip*>(chip_))
            chip->setScale(model_->chipScale());
    });
    connect(model_, &QuickPanelModel::questionListHeightChanged, this, [this] {
        if (questionScroll_)
            questionScroll_->setFixedHeight(int(std::ceil(model_->questionListShownHeight())));
    });
    refresh();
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

    column_ = new QVBoxLayout(this);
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
        [this] { model_->openSettings(QStringLiteral("quickpanel")); });
    connect(close_, &QAbstractButton::clicked, model_, &QuickPanelModel::close);
    gearFade_ = new QGraphicsOpacityEffect(gear_);
    closeFade_ = new QGraphicsOpacityEffect(close_);
    gear_->setGraphicsEffect(gearFade_);
    close_->setGraphicsEffect(closeFade_);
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
    questions_ = new QWidget;
    stack(questions_, 6);
    column_->addWidget(questions_);
    finderSlot_ = new QWidget;
    stack(finderSlot_, 6);
    finderSlot_->hide();
    column_->addWidget(finderSlot_);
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
    gotIt->setFocusPolicy(Qt::NoFocus);
    gotIt->setFont(Typography::font(TextStyle::callout));
    connect(gotIt, &QPushButton::clicked, model_, &QuickPanelModel::dismissWelcome);
    hint->addWidget(panelTextTarget(gotIt), 0, Qt::AlignTop);
    column_->addWidget(hint_);
    column_->addStretch(1);

    outline_ = new PanelOutline(this);
    outline_->setAttribute(Qt::WA_TransparentForMouseEvents);
    outline_->raise();
    fadeControls();
}

void QuickPanelView::refresh()
{
    const QuickPanelState s = model_->state();
    fillHeader(s);
    fillGrip(s);
    fillStaged(s);
    fillQuestions(s);
    fillRows(s);
    fillFootnote(s);
    fillHint(s);
    measure();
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
    fadeControls();
}

void QuickPanelView::fadeControls()
{
    const double target = hovered_ || model_->state().controlsAlwaysVisible ? 1.0 : 0.0;
    for (QGraphicsOpacityEffect* fade : { gearFade_, closeFade_ }) {
        if (qFuzzyCompare(fade->opacity() + 1, target + 1))
            continue;
        if (!isVisible()) {
            fade->setOpacity(target);
            continue;
        }
        auto* animation = new QPropertyAnimation(fade, "opacity", fade);
        animation->setDuration(int(controlsFadeSeconds * 1000));
        animation->setEasingCurve(QEasingCurve::OutQuad);
        animation->setEndValue(target);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void QuickPanelView::fillStaged(const QuickPanelState& s)
{
    QLayout* layout = staged_->layout();
    QSet<QWidget*> keep;
    QHash<QString, QPointer<StagedCard>> kept;
    for (const StagedEntry& e : s.shownStaged) {
        if (e.message.kind != StagedKind::draft)
            continue;
        if (QPointer<StagedCard> card = cards_.value(e.message.id)) {
            keep.insert(card);
            kept.insert(e.message.id, card);
        }
    }
    emptyLayout(layout, keep);
    cards_ = kept;
    staged_->setVisible(s.showStaged);
    if (!s.showStaged)
        return;

    for (const PendingInstruction& p : s.pending) {
        layout->addWidget(new PendingRow(
            p, [this](const QString& id) { model_->dismissFailed(id); }, [this] { return model_->now(); }));
    }
    if (!s.earlierDraftsButton.isEmpty()) {
        auto* more = new QPushButton(s.earlierDraftsButton);
        more->setFlat(true);
        more->setFocusPolicy(Qt::NoFocus);
        more->setFont(Typography::font(TextStyle::caption2));
        QPalette p = more->palette();
        p.setColor(QPalette::ButtonText, Typography::foreground(Foreground::secondary));
        more->setPalette(p);
        connect(more, &QPushButton::clicked, model_, &QuickPanelModel::showEarlierDrafts);
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(panelTextTarget(more));
        row->addStretch(1);
        layout->addWidget(holder);
    }
    for (const StagedEntry& e : s.shownStaged) {
        const StagedMessage& m = e.message;
        const QString id = m.id;
        if (m.kind == StagedKind::blocker) {
            layout->addWidget(new BlockerCard(
                m, [this, id] { model_->dismissStaged(id); }, [this] { model_->fixBlocker(); }));
            continue;
        }
        StagedCard* card = cards_.value(id);
        if (card) {
            card->setApproveTitle(s.approveTitle);
            card->setIsNewest(e.isNewest);
        } else {
            auto* menu = new RefineMenu(
                m, s.compact,
                [this](const QString& path, const StagedMessage& msg) {
                    model_->refine({ RefineItem::Kind::edit, {}, path }, msg.id);
                },
                [this, id](const QString& folder) {
                    model_->refine({ RefineItem::Kind::revealFolder, {}, folder }, id);
                },
                model_->producerFolder());
            card = new StagedCard(
                m, s.approveTitle, std::nullopt, e.isNewest,
                [this, id](const std::optional<QString>& edited) { model_->approve(id, edited); },
                [this, id] { model_->dismissStaged(id); }, menu, &model_->editState());
            cards_.insert(id, card);
        }
        layout->addWidget(card);
        card->show();
    }
}

void QuickPanelView::fillQuestions(const QuickPanelState& s)
{
    QLayout* layout = questions_->layout();
    emptyLayout(layout);
    chip_ = nullptr;
    questionScroll_ = nullptr;
    questionButtons_.clear();
    questions_->setVisible(s.showQuestions);
    if (!s.showQuestions)
        return;

    auto* chip = new QuestionChip(s.chipText, s.questionsExpanded, [this] { model_->toggleQuestions(); });
    chip->setScale(model_->chipScale());
    chip_ = chip;
    layout->addWidget(chip);
    if (!s.questionsExpanded)
        return;

    auto* content = new QWidget;
    auto* list = stack(content, 4);
    const bool dark = Brand::isDark(palette());
    for (const QuestionRowState& q : s.questions) {
        auto* card = new FilledBox(Brand::color(BrandRole::cardFill, dark), 6);
        const QUuid id = q.question.id;
        card->onHover = [this, id](bool in) {
            if (in)
                model_->setHoveredQuestion(id);
            else
                model_->leaveQuestion(id);
        };
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(6, 6, 6, 6);
        row->setSpacing(6);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        if (!q.question.sender.isEmpty()) {
            texts->addWidget(panelLabel(q.question.sender, Typography::font(TextStyle::caption2, QFont::Bold),
                Typography::foreground(Foreground::primary)));
        }
        texts->addWidget(panelLabel(q.question.text, Typography::font(TextStyle::caption2),
            Typography::foreground(Foreground::primary),
            { .wrap = true, .maxLines = 3, .selectable = true }));
        row->addLayout(texts, 1);
        row->addSpacing(2);

        auto* buttons = new QWidget;
        auto* buttonRow = new QHBoxLayout(buttons);
        buttonRow->setContentsMargins(0, 0, 0, 0);
        buttonRow->setSpacing(4);
        if (q.canDraft) {
            auto* draft = new PanelIconButton(QStringLiteral("arrowshape.turn.up.left"), 11, std::nullopt,
                QStringLiteral("Draft an answer with your producer"));
            draft->setAccessibleName(QStringLiteral("Draft an answer"));
            connect(draft, &QAbstractButton::clicked, model_, [this, id] { model_->draftAnswer(id); });
            buttonRow->addWidget(draft);
        }
        if (q.canSpotlight) {
            auto* spot = new PanelIconButton(QStringLiteral("person.crop.rectangle"), 11, std::nullopt,
                QStringLiteral("Spotlight ") + q.question.sender + QStringLiteral(" for everyone"));
            spot->setAccessibleName(QStringLiteral("Spotlight ") + q.question.sender);
            connect(spot, &QAbstractButton::clicked, model_, [this, id] { model_->spotlightAsker(id); });
            buttonRow->addWidget(spot);
        }
        auto* done = new PanelIconButton(
            QStringLiteral("checkmark.circle"), 11, std::nullopt, QStringLiteral("Mark answered"));
        done->setAccessibleName(QStringLiteral("Mark question answered"));
        connect(done, &QAbstractButton::clicked, model_, [this, id] { model_->markAnswered(id); });
        buttonRow->addWidget(done);
        auto* fade = new QGraphicsOpacityEffect(buttons);
        buttons->setGraphicsEffect(fade);
        questionButtons_ << qMakePair(id, fade);
        row->addWidget(buttons, 0, Qt::AlignVCenter);
        list->addWidget(card);
    }
    auto* clearRow = new QHBoxLayout;
    clearRow->addStretch(1);
    auto* clear = new QPushButton(QStringLiteral("Clear all"));
    clear->setFlat(true);
    clear->setFocusPolicy(Qt::NoFocus);
    clear->setFont(Typography::font(TextStyle::caption2));
    connect(clear, &QPushButton::clicked, model_, &QuickPanelModel::clearAllQuestions);
    clearRow->addWidget(panelTextTarget(clear));
    list->addLayout(clearRow);

    questionScroll_ = new QScrollArea;
    questionScroll_->setFrameShape(QFrame::NoFrame);
    questionScroll_->setWidgetResizable(true);
    questionScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    questionScroll_->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    questionScroll_->setWidget(content);
    const int inner = width() - 20;
    content->setFixedWidth(inner - questionScroll_->verticalScrollBar()->sizeHint().width());
    list->activate();
    const int measuredHeight = content->hasHeightForWidth() ? content->heightForWidth(content->width())
                                                            : content->sizeHint().height();
    model_->setQuestionListHeight(measuredHeight);
    questionScroll_->setFixedHeight(int(std::ceil(model_->questionListShownHeight())));
    layout->addWidget(questionScroll_);
    updateQuestionHover();
}

void QuickPanelView::updateQuestionHover()
{
    const bool always = model_->state().controlsAlwaysVisible;
    for (const auto& [id, fade] : questionButtons_)
        fade->setOpacity(always || model_->hoveredQuestion() == id ? 1.0 : 0.0);
}

QWidget* QuickPanelView::rowWidget(const QuickRowState& r)
{
    const bool dark = Brand::isDark(palette());
    QColor wash(Qt::transparent);
    if (r.washed) {
        wash = Typography::system(r.washOk ? SystemColor::green : SystemColor::red, dark);
        wash.setAlphaF(0.18);
    }
    auto* box = new FilledBox(wash, 6);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    auto* button = new QuickRowButton;
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(r.tooltip);
    button->setAccessibleName(r.label);
    QHBoxLayout* row = button->row();
    row->setSpacing(6);
    QLabel* label
        = panelLabel(r.label, Typography::font(model_->compact() ? TextStyle::callout : TextStyle::body),
            Typography::foreground(Foreground::primary));
    label->setMinimumWidth(20);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(label, 1);
    row->addSpacing(4);
    switch (r.badge) {
    case RowBadge::spinner:
        row->addWidget(new MiniSpinner);
        break;
    case RowBadge::succeeded:
        row->addWidget(symbolLabel(
            QStringLiteral("checkmark.circle.fill"), 12, Typography::system(SystemColor::green, dark)));
        break;
    case RowBadge::failed:
        row->addWidget(
            symbolLabel(QStringLiteral("xmark.circle.fill"), 12, Typography::system(SystemColor::red, dark)));
        break;
    case RowBadge::none:
        break;
    }
    if (!r.keyChip.isEmpty()) {
        auto* chip = new QLabel(r.keyChip);
        chip->setFont(Typography::monospaced(TextStyle::caption2));
        chip->setAlignment(Qt::AlignCenter);
        chip->setMinimumWidth(16);
        QColor fill = Typography::foreground(Foreground::quaternary, palette());
        QColor text = Typography::foreground(Foreground::primary, palette());
        chip->setStyleSheet(QStringLiteral("QLabel { background: rgba(%1,%2,%3,%4); color: rgba(%5,%6,%7,%8);"
                                           " border-radius: 3px; padding: 1px 5px; }")
                                .arg(fill.red())
                                .arg(fill.green())
                                .arg(fill.blue())
                                .arg(fill.alphaF())
                                .arg(text.red())
                                .arg(text.green())
                                .arg(text.blue())
                                .arg(text.alphaF()));
        row->addWidget(chip);
    }
    if (r.isControl) {
        row->addWidget(symbolLabel(QStringLiteral("slider.horizontal.3"),
            Typography::pixelSize(TextStyle::caption2), Typography::foreground(Foreground::secondary)));
    }
    const QuickItem item = r.item;
    connect(button, &QAbstractButton::clicked, model_, [this, item] { model_->pressRow(item); });
    boxLayout->addWidget(button);
    return box;
}

void QuickPanelView::fillRows(const QuickPanelState& s)
{
    QLayout* layout = rows_->layout();
    emptyLayout(layout);
    for (QShortcut* shortcut : shortcuts_) {
        shortcut->setEnabled(false);
        shortcut->deleteLater();
    }
    shortcuts_.clear();

    if (s.rows.isEmpty()) {
        auto* empty = new QWidget;
        auto* col = stack(empty, 6);
        col->addWidget(panelLabel(QStringLiteral("Nothing here yet — choose what shows in this panel."),
            Typography::font(TextStyle::caption), Typography::foreground(Foreground::secondary),
            { .wrap = true }));
        auto* choose = new QPushButton(QStringLiteral("Choose items…"));
        choose->setFocusPolicy(Qt::NoFocus);
        choose->setFont(Typography::font(TextStyle::callout));
        connect(choose, &QPushButton::clicked, model_, &QuickPanelModel::chooseItems);
        auto* line = new QHBoxLayout;
        line->addWidget(choose);
        line->addStretch(1);
        col->addLayout(line);
        layout->addWidget(empty);
        return;
    }

    auto* list = new QWidget;
    auto* col = stack(list, 2);
    for (const QuickRowState& r : s.rows) {
        col->addWidget(rowWidget(r));
        const QKeySequence key = panelShortcut(r.item, s.rowKeysArmed);
        if (key.isEmpty())
            continue;
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        const QuickItem item = r.item;
        connect(shortcut, &QShortcut::activated, model_, [this, item] { model_->pressRow(item); });
        shortcuts_ << shortcut;
    }
    if (!s.rowsScroll) {
        layout->addWidget(list);
        return;
    }
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    scroll->setWidget(list);
    scroll->setFixedHeight(260);
    layout->addWidget(scroll);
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
    column_->invalidate();
    column_->activate();
    const double h
        = column_->hasHeightForWidth() ? column_->heightForWidth(width()) : column_->sizeHint().height();
    lastMeasured_ = h;
    model_->measured(h);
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

void QuickPanelView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    model_->panelShown();
    if (!focusWidget())
        setFocus(Qt::OtherFocusReason);
    measure();
}

void QuickPanelView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    hovered_ = true;
    fadeControls();
}

void QuickPanelView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    hovered_ = false;
    fadeControls();
}

void QuickPanelView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Panel settings…"), model_,
        [this] { model_->openSettings(QStringLiteral("quickpanel")); });
    menu.addAction(QStringLiteral("Edit messages…"), model_,
        [this] { model_->openSettings(QStringLiteral("messages")); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Close"), model_, &QuickPanelModel::close);
    menu.exec(event->globalPos());
}

void QuickPanelView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    background_->setGeometry(rect());
    outline_->setGeometry(rect());
}

} // namespace larkspan
