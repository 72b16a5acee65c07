/*
 * Shows one staged draft with its approve and dismiss buttons, and switches in place between a
 * shortened reading text and an editor. The StagedCardEditor holds the draft and the state of its
 * edit: the widgets feed it, and its changed signal runs refresh(), which sets titles, visibility
 * and focus from it. approve() and dismiss() tell the editor first and then the owner's callback.
 * The shortcuts act across the window, so updateKeys() leaves them on only for the newest card and
 * while no text field has the keyboard.
 */
#include "producer/views/staged_card.h"

#include "producer/views/button_flow.h"
#include "producer/views/draft_text.h"
#include "ui/brand.h"
#include "ui/panel_editing.h"
#include "ui/panel_labels.h"
#include "ui/prominent_button.h"
#include "ui/stored_text_edit.h"
#include "ui/typography.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QTextEdit>
#include <QVBoxLayout>

namespace larkspan {

namespace {

constexpr int previewLines = 5;
// Enough to fill the lines at the widest panel; a longer draft costs no more to show.
constexpr int previewChars = 600;

bool isTextField(const QWidget* w)
{
    // A null widget fails each cast, so a window without a focus widget counts as not being in a
    // text field.
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)
        || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

} // namespace

StagedCard::StagedCard(StagedMessage m, QString approveTitle, std::optional<QString> approveCaption,
    bool isNewest, OnApprove onApprove, std::function<void()> onDismiss, QWidget* extraMenu,
    PanelEditing* editState, QWidget* parent)
    : QWidget(parent)
    , editor_(std::move(m), editState ? *editState : PanelEditing::shared())
    , approveTitle_(std::move(approveTitle))
    , isNewest_(isNewest)
    , onApprove_(std::move(onApprove))
    , onDismiss_(std::move(onDismiss))
{
    // The parameter m has been moved from by now, so the draft is read back from the editor.
    const StagedMessage& msg = editor_.message();
    const QFont caption2 = Typography::font(TextStyle::caption2);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);

    // The title wraps rather than pushing the timing (and with it the card) past the panel's edge
    // at a large font.
    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    header->addWidget(
        symbolLabel(QStringLiteral("tray.full.fill"), caption2.pixelSize(), Brand::color(BrandRole::accent)),
        0, Qt::AlignTop);
    header->addWidget(
        panelLabel(QStringLiteral("From your producer"), Typography::font(TextStyle::caption2, QFont::Bold),
            Typography::foreground(Foreground::primary), { .wrap = true }),
        1, Qt::AlignTop);
    const QString timing = stagedTimingText(msg.took);
    if (!timing.isEmpty()) {
        QFont digits = caption2;
        header->addWidget(
            panelLabel(timing, digits, Typography::foreground(Foreground::secondary)), 0, Qt::AlignTop);
    }
    column->addLayout(header);
    keptNote_ = panelLabel(keptEditNote(), caption2, Typography::foreground(Foreground::secondary),
        { .wrap = true, .selectable = true });
    keptNote_->hide();
    column->addWidget(keptNote_);

    // The text or, while editing, the editor: only the one showing takes room.
    auto* bodyHolder = new QWidget;
    auto* body = new QVBoxLayout(bodyHolder);
    body->setContentsMargins(0, 0, 0, 0);
    // A long draft shows its first lines, ending in "…"; a tap, or Return on it, opens all of it in
    // the editor.
    text_ = new DraftText(previewText(msg.text, previewLines, previewChars), previewLines);
    // The whole draft, though the text on show is limited to 5 lines and 600 characters.
    text_->setAccessibleName(msg.text);
    connect(text_, &QAbstractButton::clicked, &editor_, &StagedCardEditor::beginEdit);
    edit_ = new StoredTextEdit;
    edit_->setFont(Typography::font(TextStyle::body));
    edit_->setAccessibleName(QStringLiteral("Draft to send"));
    // About two to four lines of the desktop's font; a longer draft scrolls.
    edit_->setMinimumHeight(qRound(Typography::scaled(40)));
    edit_->setMaximumHeight(qRound(Typography::scaled(76)));
    edit_->setFrameShape(QFrame::NoFrame);
    edit_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid rgba(128,128,128,0.35); border-radius: 4px; }"));
    body->addWidget(text_);
    body->addWidget(edit_);
    // refresh() reads from isHidden() which of the two is showing, so one must be hidden before
    // its first run.
    edit_->hide();
    column->addWidget(bodyHolder);
    connect(edit_, &StoredTextEdit::storedTextEdited, this,
        [this] { editor_.setEditedText(edit_->storedText()); });

    if (!msg.note.isEmpty()) {
        auto* note = panelLabel(msg.note, caption2, Typography::foreground(Foreground::secondary),
            { .wrap = true, .selectable = true });
        column->addWidget(note);
    }

    auto* buttons = new ButtonFlow(6);
    approve_ = new QPushButton;
    approve_->setDefault(true);
    // Tab reaches the button but a click does not move the focus to it, so the editor keeps the
    // keyboard.
    approve_->setFocusPolicy(Qt::TabFocus);
    approve_->setFont(Typography::font(TextStyle::callout, QFont::DemiBold));
    setProminent(approve_);
    buttons->addWidget(approve_);
    extraMenu_ = extraMenu;
    if (extraMenu)
        buttons->addWidget(extraMenu);
    dismiss_ = new QPushButton(QStringLiteral("Dismiss"));
    dismiss_->setAccessibleName(QStringLiteral("Dismiss draft"));
    dismiss_->setFocusPolicy(Qt::TabFocus);
    dismiss_->setFont(Typography::font(TextStyle::callout));
    buttons->addWidget(dismiss_);
    column->addLayout(buttons);
    connect(approve_, &QPushButton::clicked, this, &StagedCard::approve);
    connect(dismiss_, &QPushButton::clicked, this, &StagedCard::dismiss);

    if (approveCaption) {
        column->addWidget(panelLabel(
            *approveCaption, caption2, Typography::foreground(Foreground::secondary), { .wrap = true }));
    }

    // Return and the keypad's Enter are separate keys to Qt. The same key enabled on two cards of
    // one window would be ambiguous and trigger neither approval, hence the isNewest_ test in
    // updateKeys().
    returnKey_
        = new QShortcut(QKeySequence(Qt::Key_Return), this, this, &StagedCard::approve, Qt::WindowShortcut);
    enterKey_
        = new QShortcut(QKeySequence(Qt::Key_Enter), this, this, &StagedCard::approve, Qt::WindowShortcut);
    dismissKey_ = new QShortcut(
        QKeySequence(Qt::CTRL | Qt::Key_Backspace), this, this, &StagedCard::dismiss, Qt::WindowShortcut);

    connect(&editor_, &StagedCardEditor::changed, this, &StagedCard::refresh);
    // Focus may move to or from a text field outside this card, so the whole application is
    // watched.
    connect(qApp, &QApplication::focusChanged, this, &StagedCard::updateKeys);
    refresh();
}

void StagedCard::setIsNewest(bool newest)
{
    isNewest_ = newest;
    refresh();
}

void StagedCard::setApproveTitle(const QString& title)
{
    approveTitle_ = title;
    refresh();
}

void StagedCard::refresh()
{
    const StagedCardState model = editor_.model(approveTitle_);
    approve_->setText(model.approveTitle);
    approve_->setEnabled(model.approveEnabled);
    // A card whose reply left keeps the editor open with the host's words in it.
    const bool editing = editor_.editing() || model.kept;
    // Once the reply has left, the approve button and the extra menu go, and Dismiss remains as
    // the way out.
    keptNote_->setVisible(model.kept);
    approve_->setVisible(!model.kept);
    if (extraMenu_)
        extraMenu_->setVisible(!model.kept);
    // Acts only on the change into editing. Repeated on each refresh, it would overwrite the text
    // being typed and throw the cursor to the end.
    if (editing && edit_->isHidden()) {
        // A fresh copy of the draft every time an edit begins.
        edit_->setStoredText(editor_.editedText());
        text_->hide();
        edit_->show();
        edit_->setFocus();
        edit_->moveCursor(QTextCursor::End);
    } else if (!editing && text_->isHidden()) {
        // The keyboard stays on the draft when its edit ends there.
        const bool keyboardHere = edit_->hasFocus();
        edit_->hide();
        text_->show();
        if (keyboardHere)
            text_->setFocus(Qt::OtherFocusReason);
    }
    // Needed even without a focus change, as the draft may have become approvable or stopped being
    // so.
    updateKeys();
}

void StagedCard::updateKeys()
{
    // The window's focusWidget() also answers while the window is inactive: it names the child
    // that would get the keyboard. In a text field, Return and Ctrl+Backspace must keep their
    // editing work.
    const bool keys = isNewest_ && !isTextField(window()->focusWidget());
    const bool approvable = editor_.model(approveTitle_).approveEnabled;
    returnKey_->setEnabled(keys && approvable);
    enterKey_->setEnabled(keys && approvable);
    // Dismissing does not depend on the draft being approvable.
    dismissKey_->setEnabled(keys);
}

void StagedCard::approve()
{
    // Checked again here because the shortcuts' enabled state dates from the last update.
    if (!editor_.model(approveTitle_).approveEnabled)
        return;
    // The editor settles the approval first; its result goes to the owner unchanged, an empty one
    // included.
    const std::optional<QString> handed = editor_.approve();
    onApprove_(handed);
}

void StagedCard::dismiss()
{
    editor_.dismiss();
    onDismiss_();
}

void StagedCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Brand::isDark(palette());
    QPainterPath path;
    // Half a pixel in on each side, so the 1-pixel outline falls inside the widget and is not cut
    // off.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(path, Brand::color(BrandRole::accentWash, dark));
    p.setPen(QPen(Brand::color(BrandRole::accentStroke, dark), 1));
    p.drawPath(path);
}

} // namespace larkspan
