/*
 * Builds the form for one vault item and keeps form and item in step both ways. A user's edit goes
 * through write() to the model, which stores it through the binding and signals if what the editor
 * shows has changed; applyState() then updates the preview, the warning, the send button and the
 * save line. A change from outside enters through refresh(), which fills the fields while loading_
 * holds write() back. The item itself is not kept here: it is read through the model when needed.
 */
#include "vault/views/vault_editor.h"

#include "ui/stored_text_edit.h"
#include "vault/views/vault_view_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace larkspan {

namespace {

QLineEdit* field(const QString& placeholder, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(placeholder);
    edit->setFont(Typography::font(TextStyle::body));
    return edit;
}

// QLineEdit::setText() moves the cursor to the end and drops the selection and undo history, even
// for equal text. Skipping it for a match keeps the cursor in place when refresh() runs while the
// host is typing.
void setIfDifferent(QLineEdit* edit, const QString& value)
{
    if (edit->text() != value)
        edit->setText(value);
}

} // namespace

VaultEditor::VaultEditor(VaultAssetBinding binding, ActionRunner& runner, QWidget* parent)
    : QWidget(parent)
    , model_(std::move(binding), runner)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    title_ = field(QStringLiteral("Title — what you'd call it out loud"), this);
    title_->setObjectName(QStringLiteral("title"));
    layout->addWidget(title_);

    body_ = new StoredTextEdit(this);
    body_->setObjectName(QStringLiteral("body"));
    body_->setPlaceholderText(QStringLiteral("Paste a link, or type the words to post"));
    body_->setAccessibleName(body_->placeholderText());
    body_->setFont(Typography::font(TextStyle::body));
    body_->setTabChangesFocus(true);
    body_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(body_);

    tags_ = field(QStringLiteral("Tags — words you might say when you want this"), this);
    tags_->setObjectName(QStringLiteral("tags"));
    layout->addWidget(tags_);
    note_ = field(QStringLiteral("What it is, or when to use it"), this);
    note_->setObjectName(QStringLiteral("note"));
    layout->addWidget(note_);

    preview_ = new QWidget(this);
    auto* previewLayout = new QVBoxLayout(preview_);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(4);
    previewLayout->addWidget(new TintedLabel(QStringLiteral("Posts to the chat as"),
        Typography::font(TextStyle::caption), TintedLabel::foreground(Foreground::secondary), preview_));
    chatBox_ = new RoundedBox(6, TintedLabel::brand(BrandRole::cardFill), {}, preview_);
    auto* boxLayout = new QVBoxLayout(chatBox_);
    boxLayout->setContentsMargins(8, 8, 8, 8);
    chatText_ = new TintedLabel(QString(), Typography::font(TextStyle::callout), {}, chatBox_);
    chatText_->setObjectName(QStringLiteral("chatText"));
    chatText_->setWordWrap(true);
    // Without this, the label's automatic format detection could render an item holding
    // "<b>hi</b>" as bold text instead of showing its characters.
    chatText_->setTextFormat(Qt::PlainText);
    chatText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    boxLayout->addWidget(chatText_);
    previewLayout->addWidget(chatBox_);
    warning_ = new TintedLabel(nothingToPost, Typography::font(TextStyle::callout),
        TintedLabel::brand(BrandRole::warnText), preview_);
    warning_->setObjectName(QStringLiteral("nothingToPost"));
    warning_->setWordWrap(true);
    previewLayout->addWidget(warning_);
    layout->addWidget(preview_);

    layout->addStretch(1);
    saveProblem_ = new TintedLabel(
        QString(), Typography::font(TextStyle::callout), TintedLabel::brand(BrandRole::warnText), this);
    saveProblem_->setObjectName(QStringLiteral("saveProblem"));
    saveProblem_->setWordWrap(true);
    saveProblem_->setTextFormat(Qt::PlainText);
    layout->addWidget(saveProblem_);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    send_ = new QPushButton(QStringLiteral("Send now"), this);
    send_->setObjectName(QStringLiteral("sendNow"));
    send_->setToolTip(sendHelp);
    bottom->addWidget(send_);
    layout->addLayout(bottom);

    // A blank item opens with the cursor in its title. The choice is made once, from the item as
    // it is at construction, and waits for showEvent() to act on it.
    focusTitle_ = model_.asset().isBlank();
    // Filled before the connections below exist, so this first load reaches neither write() nor
    // fitBody() by signal; refresh() calls fitBody() and applyState() itself for that reason.
    refresh();

    // textEdited fires for the user's edits but not for setText(), so filling these fields from
    // the item does not write them back.
    connect(title_, &QLineEdit::textEdited, this, [this] { write(Field::title); });
    connect(tags_, &QLineEdit::textEdited, this, [this] { write(Field::tags); });
    connect(note_, &QLineEdit::textEdited, this, [this] { write(Field::note); });
    connect(body_, &StoredTextEdit::storedTextEdited, this, [this] { write(Field::body); });
    // textChanged also fires for text set by code, so the height follows a load as well as typing.
    connect(body_, &QPlainTextEdit::textChanged, this, &VaultEditor::fitBody);
    connect(send_, &QPushButton::clicked, &model_, &VaultEditorModel::send);
    connect(&model_, &VaultEditorModel::stateChanged, this, &VaultEditor::applyState);
}

QLabel* VaultEditor::previewText() const
{
    return chatText_;
}

QLabel* VaultEditor::warningLine() const
{
    return warning_;
}

QLabel* VaultEditor::saveProblemLine() const
{
    return saveProblem_;
}

bool VaultEditor::previewShown() const
{
    // Asks for the preview's own hidden flag. isVisible() would also be false while the editor or
    // a parent is not on screen.
    return !preview_->isHidden();
}

void VaultEditor::refresh()
{
    const Asset asset = model_.asset();
    // From here to the reset below write() returns at once. A write in between would store a
    // field's text while the form is still being filled.
    loading_ = true;
    setIfDifferent(title_, asset.title);
    if (body_->storedText() != asset.body)
        body_->setStoredText(asset.body);
    setIfDifferent(tags_, asset.tags);
    setIfDifferent(note_, asset.note);
    loading_ = false;
    fitBody();
    // reload() signals only when the state differs, and after construction it usually does not, so
    // applyState() is called directly to bring the widgets up to date in either case.
    model_.reload();
    applyState();
}

void VaultEditor::write(Field field)
{
    if (loading_)
        return;
    switch (field) {
    case Field::title:
        model_.write(field, title_->text());
        break;
    case Field::body:
        model_.write(field, body_->storedText());
        break;
    case Field::tags:
        model_.write(field, tags_->text());
        break;
    case Field::note:
        model_.write(field, note_->text());
        break;
    }
}

void VaultEditor::applyState()
{
    const VaultEditorState& state = model_.state();
    preview_->setHidden(!state.showsPreview);
    chatText_->setText(state.chatText);
    // The chat box and the warning are opposites inside preview_: exactly one is unhidden, and a
    // blank item hides both with their parent. An item that is not blank but has no chat text gets
    // the warning.
    chatBox_->setHidden(state.chatText.isEmpty());
    warning_->setHidden(!state.chatText.isEmpty());
    send_->setEnabled(state.sendEnabled);
    saveProblem_->setText(state.saveProblem);
    saveProblem_->setHidden(state.saveProblem.isEmpty());
}

void VaultEditor::fitBody()
{
    // Two lines at least, six at most; beyond that it scrolls.
    const QFontMetrics metrics(body_->font());
    // Counts lines after wrapping, not paragraphs: one paragraph wrapped over three lines plus an
    // empty one gives 3 + 1 = 4. A block not laid out yet reports 0 lines and counts as 1.
    int lines = 0;
    for (QTextBlock block = body_->document()->begin(); block.isValid(); block = block.next())
        lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = qBound(2, lines, 6);
    // Frame and document margin each occur at top and bottom. With a frame of 1, a margin of 4 and
    // a line spacing of 16, three lines need 3 * 16 + 2 + 8 = 58 pixels.
    const int frame = 2 * body_->frameWidth() + int(2 * body_->document()->documentMargin());
    body_->setFixedHeight(lines * metrics.lineSpacing() + frame);
}

void VaultEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Cleared on the first show, so showing the editor again does not pull the focus back to the
    // title.
    if (focusTitle_) {
        focusTitle_ = false;
        title_->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace larkspan
