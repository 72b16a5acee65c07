#include "panels/quick_panel_view.h"

#include "panels/question_chip.h"
#include "panels/question_words.h"
#include "panels/quick_panel_view_parts.h"
#include "producer/views/blocker_card.h"
#include "producer/views/pending_row.h"
#include "producer/views/refine_menu.h"
#include "producer/views/staged_card.h"
#include "ui/brand.h"
#include "ui/motion_fade.h"
#include "ui/panel_icon_button.h"
#include "ui/panel_labels.h"
#include "ui/panel_text_target.h"
#include "ui/typography.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace larkspan {

using namespace quickPanelParts;

// The producer's replies and the audience's questions.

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
    const QSet<QString> before = std::exchange(stagedShown_, {});
    const bool revealing = std::exchange(revealingEarlier_, false);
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
        more->setFocusPolicy(Qt::TabFocus);
        more->setFont(Typography::font(TextStyle::caption2));
        QPalette p = more->palette();
        p.setColor(QPalette::ButtonText, Typography::foreground(Foreground::secondary));
        more->setPalette(p);
        connect(more, &QPushButton::clicked, model_, [this] {
            revealingEarlier_ = true;
            model_->showEarlierDrafts();
        });
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(panelTextTarget(more));
        row->addStretch(1);
        layout->addWidget(holder);
    }
    QList<QWidget*> entering;
    for (const StagedEntry& e : s.shownStaged) {
        const StagedMessage& m = e.message;
        const QString id = m.id;
        stagedShown_.insert(id);
        if (m.kind == StagedKind::blocker) {
            auto* blocker = new BlockerCard(
                m, [this, id] { model_->dismissStaged(id); }, [this] { model_->fixBlocker(); });
            layout->addWidget(blocker);
            if (!before.contains(id))
                entering << blocker;
            continue;
        }
        StagedCard* card = cards_.value(id);
        if (e.gone && !card)
            continue; // nothing of the host's is left to show
        if (card) {
            card->setApproveTitle(s.approveTitle);
            card->setIsNewest(e.isNewest);
            // Its reply left while the host was typing: the words and the keyboard stay where
            // they are, and the card says so.
            if (e.gone)
                card->editor().keep();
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
            connect(&card->editor(), &StagedCardEditor::changed, model_, [this, card] {
                model_->setDraftEdited(card->message(), card->editor().editing() || card->editor().kept());
            });
            cards_.insert(id, card);
        }
        layout->addWidget(card);
        card->show();
        if (!before.contains(id))
            entering << card;
    }
    // The earlier replies come in with the button's spring, each growing from just under its size
    // while it fades in. Replies that arrive on their own simply appear.
    if (revealing && isVisible() && !entering.isEmpty())
        earlierSpring_ = enter(entering, motion_, springTiming(0.3, 0.85), { .opacity = 0, .scale = 0.97 });
}

void QuickPanelView::fillQuestions(const QuickPanelState& s)
{
    QLayout* layout = questions_->layout();
    emptyLayout(layout, { chip_ });
    questionScroll_ = nullptr;
    questionButtons_.clear();
    const bool unfolding = listFolded_ && s.showQuestions && s.questionsExpanded;
    listFolded_ = s.showQuestions && !s.questionsExpanded;
    questions_->setVisible(s.showQuestions);
    if (!s.showQuestions)
        return;

    chip_->setText(s.chipText);
    chip_->setExpanded(s.questionsExpanded);
    layout->addWidget(chip_);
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
            // A long name wraps: the list is never wider than the panel.
            texts->addWidget(panelLabel(q.question.sender, Typography::font(TextStyle::caption2, QFont::Bold),
                Typography::foreground(Foreground::primary), { .wrap = true }));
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
            draft->setAccessibleName(questionActionName(QStringLiteral("Draft an answer"), q.question.text));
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
        done->setAccessibleName(
            questionActionName(QStringLiteral("Mark question answered"), q.question.text));
        connect(done, &QAbstractButton::clicked, model_, [this, id] { model_->markAnswered(id); });
        buttonRow->addWidget(done);
        // Out of sight they keep their room, so the row does not jump on hover. A row made anew
        // starts as it is at rest; the buttons fade from then on.
        QSizePolicy keep = buttons->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        buttons->setSizePolicy(keep);
        // Shown only once it is in the row: shown before, it is a window of its own for a moment,
        // which the window manager hands the keyboard to, and on its going to the meeting window.
        row->addWidget(buttons, 0, Qt::AlignVCenter);
        buttons->setVisible(
            model_->controlsAlwaysVisible() || keyboardInUse_ || model_->hoveredQuestion() == id);
        questionButtons_ << qMakePair(id, buttons);
        list->addWidget(card);
    }
    auto* clearRow = new QHBoxLayout;
    clearRow->addStretch(1);
    auto* clear = new QPushButton(QStringLiteral("Clear all"));
    clear->setFlat(true);
    clear->setFocusPolicy(Qt::TabFocus);
    clear->setFont(Typography::font(TextStyle::caption2));
    tintLink(clear);
    connect(clear, &QPushButton::clicked, model_, &QuickPanelModel::clearAllQuestions);
    clearRow->addWidget(panelTextTarget(clear));
    list->addLayout(clearRow);

    questionScroll_ = new QScrollArea;
    questionScroll_->setFrameShape(QFrame::NoFrame);
    questionScroll_->setWidgetResizable(true);
    questionScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    makeTransparent(questionScroll_, content);
    questionScroll_->setWidget(content);
    // The list's own content height, so it grows with its rows up to its cap and scrolls beyond.
    model_->setQuestionListHeight(measuredHeight(content, width() - 20));
    questionScroll_->setFixedHeight(int(std::ceil(model_->questionListShownHeight())));
    layout->addWidget(questionScroll_);
    updateQuestionHover();
    // Unfolding springs the list into place from just under the chip.
    if (unfolding && isVisible())
        listSpring_
            = enter({ questionScroll_ }, motion_, springTiming(0.3, 0.85), { .offset = QPointF(0, -8) });
}

void QuickPanelView::updateQuestionHover()
{
    // Under the pointer, or all of them to a screen reader and while the host works the panel by
    // keyboard, which reaches them with Tab.
    const bool always = model_->controlsAlwaysVisible() || keyboardInUse_;
    for (const auto& [id, buttons] : questionButtons_)
        MotionFade::on(buttons, easeOutTiming(0.1))
            ->setShown(always || model_->hoveredQuestion() == id, motion_);
}

} // namespace larkspan
