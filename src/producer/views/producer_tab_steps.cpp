// Steps 2 and 3 of the AI Producer tab: teaching the producer and the practice room.

#include "engine/preset_store.h"
#include "producer/views/custom_skill_sheet.h"
#include "producer/views/producer_tab.h"
#include "producer/views/producer_view_parts.h"
#include "producer/views/rehearsal_console.h"
#include "producer/views/skill_card.h"
#include "runner/action_runner.h"
#include "ui/brand.h"
#include "ui/typography.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace larkspan {

// Creates step two's widgets once and leaves the changing parts blank: refreshStepTwo later fills
// in the host name, the save result and the vault line, and rebuildCards fills cardsLayout_. Both
// work on members made here, so this has to run before either of them.
QWidget* ProducerTab::buildStepTwo()
{
    auto* w = new QWidget;
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // 1. The teaching block, closed until the connection is proven.
    teaching_ = new QWidget;
    auto* teach = new QVBoxLayout(teaching_);
    teach->setContentsMargins(0, 0, 0, 0);
    teach->setSpacing(10);
    hostName_ = new QLineEdit;
    hostName_->setAccessibleName(QStringLiteral("What should your producer call you?"));
    // textEdited fires for the user's typing but not for setText(), so refreshStepTwo can write
    // the model's name into the field without it coming back as an edit.
    connect(hostName_, &QLineEdit::textEdited, &model_, &ProducerTabModel::setHostName);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    nameRow->addWidget(textLabel(
        QStringLiteral("What should your producer call you?"), TextStyle::body, Foreground::primary, false));
    nameRow->addWidget(hostName_, 1);
    teach->addLayout(nameRow);

    cardsLayout_ = new QVBoxLayout;
    cardsLayout_->setSpacing(8);
    teach->addLayout(cardsLayout_);

    QPushButton* custom = plainButton(
        QStringLiteral("+ Teach a custom skill"), TextStyle::body, Brand::color(BrandRole::accent));
    connect(custom, &QPushButton::clicked, this, [this] { openCustomSkillSheet(); });
    teach->addWidget(custom, 0, Qt::AlignLeft);

    // The doubled ampersand shows as a single one; a lone "&" would be taken as a keyboard
    // mnemonic and vanish from the title.
    QPushButton* save = prominentButton(QStringLiteral("Save && teach my producer"));
    connect(save, &QPushButton::clicked, &model_, &ProducerTabModel::saveAndTeach);
    saveResult_ = textLabel(QString(), TextStyle::caption, Foreground::secondary);
    saveResult_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for two lines plus a spare pixel: a line spacing of 14 gives 29. A longer result cannot
    // push the rest of the step down.
    saveResult_->setMaximumHeight(saveResult_->fontMetrics().lineSpacing() * 2 + 1);
    QPushButton* folder = smallButton(QStringLiteral("Open folder"));
    folder->setToolTip(QStringLiteral(
        "Plain Markdown you can edit. Your notes in each skill's .teach.md are never overwritten."));
    connect(folder, &QPushButton::clicked, &model_, &ProducerTabModel::openFolder);
    auto* saveRow = new QHBoxLayout;
    saveRow->setSpacing(8);
    // Top alignment keeps both buttons level with the first line when the result wraps to a
    // second.
    saveRow->addWidget(save, 0, Qt::AlignTop);
    saveRow->addWidget(saveResult_, 1);
    saveRow->addWidget(folder, 0, Qt::AlignTop);
    teach->addLayout(saveRow);
    column->addWidget(teaching_);

    // 2. Why it is closed.
    connectFirst_ = textLabel(QStringLiteral("Connect your AI first — then teach and practice."),
        TextStyle::body, Foreground::secondary);
    column->addWidget(connectFirst_);

    // 3. The vault card, always open.
    auto* vault = new RoundedBox(8, [] { return Brand::color(BrandRole::cardFill); });
    vault->setStroke([] { return Typography::foreground(Foreground::quaternary); });
    auto* vaultRow = new QHBoxLayout(vault);
    vaultRow->setContentsMargins(10, 8, 10, 8);
    vaultRow->setSpacing(8);
    vaultRow->addWidget(
        symbol(QStringLiteral("archivebox"), 16, Brand::color(BrandRole::accent)), 0, Qt::AlignTop);
    auto* vaultText = new QVBoxLayout;
    vaultText->setSpacing(2);
    QLabel* vaultTitle
        = textLabel(QStringLiteral("Your producer searches your vault first"), TextStyle::body);
    vaultTitle->setFont(Typography::font(TextStyle::body, QFont::DemiBold));
    vaultText->addWidget(vaultTitle);
    vaultLine_ = textLabel(QString(), TextStyle::caption, Foreground::secondary);
    vaultText->addWidget(vaultLine_);
    vaultRow->addLayout(vaultText, 1);
    QPushButton* openVault = smallButton(QStringLiteral("Open Vault"));
    connect(openVault, &QPushButton::clicked, &model_, &ProducerTabModel::openVault);
    vaultRow->addWidget(openVault, 0, Qt::AlignTop);
    // Added to the outer column and not to teaching_, so the disabling and dimming in
    // refreshStepTwo do not reach the vault card.
    column->addWidget(vault);
    return w;
}

// Starts with the closed notice alone. The layout is kept in stepThree_ because refreshStepThree
// adds the room to it later, once practice opens.
QWidget* ProducerTab::buildStepThree()
{
    auto* w = new QWidget;
    stepThree_ = new QVBoxLayout(w);
    stepThree_->setContentsMargins(0, 0, 0, 0);
    practiceClosed_ = textLabel(QStringLiteral("The practice room opens once your AI is connected."),
        TextStyle::body, Foreground::secondary);
    stepThree_->addWidget(practiceClosed_);
    return w;
}

// Replaces the cards with one per config, in the model's order. A card knows its config by index,
// so a change in the number or order of configs calls for another run.
void ProducerTab::rebuildCards()
{
    // Deletion waits for the event loop, since one of these cards may still be handling the event
    // that led here.
    for (SkillCard* card : cards_)
        card->deleteLater();
    cards_.clear();
    for (int i = 0; i < model_.configs().size(); ++i) {
        // The config is looked up by index at each call, so no card holds a reference that a
        // growing list could invalidate. The explicit return type matters: without it the lambda
        // would return a copy and edits would be lost.
        auto* card = new SkillCard([this, i]() -> SkillConfig& { return model_.configs()[i]; },
            [this] { return runner_.store().settings().hostName; }, [this] { model_.configEdited(); });
        cardsLayout_->addWidget(card);
        cards_ << card;
    }
}

// Returns while the sheet is still open; a finished skill reaches the model through the callback.
// The sheet deletes itself on closing, so the returned pointer must not be kept beyond that.
QWidget* ProducerTab::openCustomSkillSheet()
{
    auto* sheet
        = new CustomSkillSheet([this](const SkillConfig& config) { model_.addCustomSkill(config); }, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

void ProducerTab::refreshStepTwo(const ProducerTabState& v)
{
    // Disabling the container disables every control inside it, the skill cards included.
    teaching_->setEnabled(v.teachingEnabled);
    if (v.teachingEnabled) {
        // Clearing the effect also deletes it, so the next closed state builds a new one; repeated
        // closed refreshes keep the one already set.
        teaching_->setGraphicsEffect(nullptr);
    } else if (!teaching_->graphicsEffect()) {
        auto* dim = new QGraphicsOpacityEffect;
        dim->setOpacity(0.5);
        teaching_->setGraphicsEffect(dim);
    }
    // Setting equal text again would throw the caret to the end while the user types in the middle
    // of the name.
    if (hostName_->text() != v.hostName)
        hostName_->setText(v.hostName);
    // Kept in the row while empty: it holds the space between the two buttons.
    saveResult_->setText(v.saveResult);
    connectFirst_->setVisible(!v.teachingEnabled);
    vaultLine_->setText(v.vaultLine);
}

// The room exists only while practice is open: it is created on opening and destroyed on closing,
// so a reopened room starts with a new console and model. When the state already matches, nothing
// is rebuilt.
void ProducerTab::refreshStepThree(const ProducerTabState& v)
{
    practiceClosed_->setVisible(!v.practiceOpen);
    if (v.practiceOpen && !room_) {
        room_ = new RehearsalConsole(runner_, staging_, practiceOptions_);
        stepThree_->addWidget(room_);
    } else if (!v.practiceOpen && room_) {
        // Hidden at once because deleteLater() acts only when the event loop runs. Nulling the
        // pointer lets a later refresh build a new room.
        room_->hide();
        room_->deleteLater();
        room_ = nullptr;
    }
}

} // namespace larkspan
