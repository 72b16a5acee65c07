#include "producer/views/custom_skill_sheet.h"

#include "producer/views/producer_view_parts.h"
#include "producer/views/skill_card_model.h"
#include "ui/focus_ring.h"
#include "ui/stored_text_edit.h"
#include "ui/typography.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace larkspan {

namespace {

constexpr int sheetWidth = 440;
constexpr int margin = 20;

// What a line field draws around its text: its frame and the style's margins.
int fieldChrome(const QLineEdit* field)
{
    return field->sizeHint().width() - field->fontMetrics().horizontalAdvance(u'x') * 17 + 4;
}

} // namespace

CustomSkillSheet::CustomSkillSheet(std::function<void(const SkillConfig&)> onCreate, QWidget* parent)
    : QDialog(parent)
    , onCreate_(std::move(onCreate))
{
    setWindowTitle(QStringLiteral("Teach a custom skill"));
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(12);

    QLabel* title = textLabel(QStringLiteral("Teach a custom skill"), TextStyle::title3);
    title->setFont(Typography::font(TextStyle::title3, QFont::Bold));
    column->addWidget(title);
    name_ = new QLineEdit;
    name_->setPlaceholderText(QStringLiteral("What is it called? (e.g. Post the icebreaker)"));
    // A placeholder is gone from the bus once the field is empty no more: the question stays.
    name_->setAccessibleName(name_->placeholderText());
    column->addWidget(name_);
    phrase_ = new QLineEdit;
    phrase_->setPlaceholderText(QStringLiteral("When I say… (e.g. “kick off the icebreaker”)"));
    phrase_->setAccessibleName(phrase_->placeholderText());
    column->addWidget(phrase_);
    column->addWidget(textLabel(QStringLiteral("It should…"), TextStyle::body, Foreground::secondary));
    steps_ = new StoredTextEdit;
    steps_->setAccessibleName(QStringLiteral("It should…"));
    steps_->setAccessibleDescription(QStringLiteral("The steps your producer follows for this skill"));
    steps_->setFixedHeight(90);
    steps_->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 4px; }")
                              .arg(Typography::foreground(Foreground::quaternary).name(QColor::HexArgb)));
    column->addWidget(steps_);

    // The design's width at the usual text size, in proportion at a larger one, and never so
    // narrow that an example in a field is cut.
    int widest = 0;
    for (const QLineEdit* field : { name_, phrase_ }) {
        widest = std::max(
            widest, field->fontMetrics().horizontalAdvance(field->placeholderText()) + fieldChrome(field));
    }
    setFixedWidth(std::max(qRound(Typography::scaled(sheetWidth)), widest + 2 * margin));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    add_ = prominentButton(QStringLiteral("Add skill"));
    buttons->addWidget(cancel);
    buttons->addWidget(add_);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add_, &QPushButton::clicked, this, [this] {
        if (!customSkill::canAdd(name_->text(), phrase_->text()))
            return;
        if (onCreate_)
            onCreate_(customSkill::make(name_->text(), phrase_->text(), steps_->storedText()));
        accept();
    });
    connect(name_, &QLineEdit::textChanged, this, &CustomSkillSheet::refresh);
    connect(phrase_, &QLineEdit::textChanged, this, &CustomSkillSheet::refresh);
    refresh();
    // The sheet is a window of its own: the settings window's ring does not reach into it.
    FocusRing::install(this);
}

void CustomSkillSheet::refresh()
{
    add_->setEnabled(customSkill::canAdd(name_->text(), phrase_->text()));
}

} // namespace larkspan
