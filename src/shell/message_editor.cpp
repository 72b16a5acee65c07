/*
 * Builds the form for one saved message and keeps it in step with its model. Typing flows from the
 * two fields into the model, which stores it and signals when the blank flag or the character
 * count has changed; that signal brings the note, the buttons and the count up to date. Changes
 * made elsewhere come in the other way, through a refresh that has to be called from outside,
 * since the form does not watch the store itself.
 */
#include "shell/message_editor.h"

#include "platform/text.h"
#include "ui/panel_labels.h"
#include "ui/stored_text_edit.h"
#include "ui/tinted_label.h"
#include "ui/typography.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace larkspan {

MessageEditor::MessageEditor(Binding binding, const QString& link, ActionRunner& runner, QWidget* parent)
    : QWidget(parent)
    , model_(std::move(binding), link, runner)
{
    const Preset preset = model_.preset();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    label_ = new QLineEdit(preset.label, this);
    label_->setPlaceholderText(QStringLiteral("Label"));
    label_->setAccessibleName(QStringLiteral("Label"));
    column->addWidget(label_);

    text_ = new StoredTextEdit(this);
    text_->setStoredText(preset.text);
    text_->setAccessibleName(QStringLiteral("Message text"));
    text_->setFont(Typography::monospaced(TextStyle::body));
    text_->setMinimumHeight(140);
    // The built-in frame is off because the style sheet below draws the border, with rounded
    // corners.
    text_->setFrameShape(QFrame::NoFrame);
    const QColor outline = Typography::foreground(Foreground::quaternary);
    text_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid rgba(%1, %2, %3, %4); border-radius: 4px; "
                       "padding: 2px; }")
            .arg(outline.red())
            .arg(outline.green())
            .arg(outline.blue())
            .arg(outline.alphaF()));
    column->addWidget(text_, 1);

    blankNote_ = TintedLabel::caption(
        QStringLiteral("Stays out of the menu and Quick Panel until it has text."), this);
    column->addWidget(blankNote_);

    auto* actions = new QHBoxLayout;
    count_ = new TintedLabel({}, TextStyle::caption, Foreground::secondary, this);
    test_ = new QPushButton(QStringLiteral("Test"), this);
    test_->setToolTip(QStringLiteral("Finds the meeting and the chat box, then stops — nothing is posted"));
    send_ = new QPushButton(QStringLiteral("Send now"), this);
    actions->addWidget(count_);
    actions->addStretch();
    actions->addWidget(test_);
    actions->addWidget(send_);
    column->addLayout(actions);

    column->addWidget(dividerLine(this));

    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(
        new TintedLabel(QStringLiteral("Stream Deck:"), TextStyle::caption, Foreground::secondary, this));
    auto* linkText = new QLabel(model_.link(), this);
    // A label otherwise guesses whether its text is rich text; the link has to appear character
    // for character.
    linkText->setTextFormat(Qt::PlainText);
    linkText->setFont(Typography::monospaced(TextStyle::caption));
    linkText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    linkRow->addWidget(linkText, 1);
    copy_ = new QPushButton(QStringLiteral("Copy"), this);
    copy_->setFont(Typography::font(TextStyle::callout));
    linkRow->addWidget(copy_);
    column->addLayout(linkRow);

    // textEdited fires for typing but not for setText, so a label filled in by refresh is not
    // written straight back to the store.
    connect(label_, &QLineEdit::textEdited, this, [this] { model_.setLabel(label_->text()); });
    connect(text_, &StoredTextEdit::storedTextEdited, this, [this] { model_.setText(text_->storedText()); });
    connect(test_, &QPushButton::clicked, &model_, &MessageEditorModel::test);
    connect(send_, &QPushButton::clicked, &model_, &MessageEditorModel::send);
    connect(copy_, &QPushButton::clicked, &model_, &MessageEditorModel::copyLink);
    connect(&model_, &MessageEditorModel::stateChanged, this, &MessageEditor::applyState);
    // The model worked out its first state in its own constructor, before anything was connected,
    // so that state has to be fetched once by hand.
    applyState();
}

void MessageEditor::applyState()
{
    const MessageEditorState& state = model_.state();
    blankNote_->setVisible(state.blank);
    test_->setEnabled(!state.blank);
    send_->setEnabled(!state.blank);
    count_->setText(state.countText);
}

void MessageEditor::refresh()
{
    // Setting a line edit's text moves the cursor to the end and drops the undo history, so an
    // unconditional update would disturb someone typing in the middle of a label.
    const Preset preset = model_.preset();
    // Only a field that differs is set: the host's own typing is already what is stored.
    if (label_->text() != preset.label)
        label_->setText(preset.label);
    if (text_->storedText() != preset.text)
        text_->setStoredText(preset.text);
    // Needed even when a field was replaced above, because the note, the buttons and the count
    // follow the model's state and not the fields.
    model_.refresh();
}

bool MessageEditor::blankNoteShown() const
{
    // isVisible would also be false while the tab or window around the editor is not on screen;
    // isHidden reports what applyState decided for the note itself.
    return !blankNote_->isHidden();
}

QString MessageEditor::countText() const
{
    return count_->text();
}

void MessageEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A new message arrives blank: its label is the first thing to type.
    if (!focusedOnce_ && text::isBlank(text_->storedText()))
        label_->setFocus(Qt::OtherFocusReason);
    // Set on the first show whatever the text was, so coming back to this editor later does not
    // pull the focus to the label again.
    focusedOnce_ = true;
}

} // namespace larkspan
