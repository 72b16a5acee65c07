/*
 * Lays out the import dialog and ties its widgets to the model, which does the parsing and
 * counting. Typed text, the checkbox and a chosen file go into the model; its signals bring back
 * the summary, the add button's title and state, the file note and, after a file is read, the new
 * text. The first show asks the model for its first count. Cancel and a finished add both arrive
 * as closeRequested, which closes the dialog.
 */
#include "vault/views/vault_import_sheet.h"

#include "ui/prominent_button.h"
#include "ui/stored_text_edit.h"
#include "vault/views/file_picker.h"
#include "vault/views/vault_view_parts.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace larkspan {

// A null picker is replaced by the one from makeDialogFilePicker(), because the choose button
// dereferences picker_ without a check of its own.
VaultImportSheet::VaultImportSheet(QList<Asset> existing, VaultImportSheetModel::AddAction onAdd,
    ViewScheduler scheduler, std::shared_ptr<FilePicker> picker, QWidget* parent)
    : QDialog(parent)
    , model_(std::move(existing), std::move(onAdd), std::move(scheduler))
    , picker_(picker ? std::move(picker) : makeDialogFilePicker())
{
    setObjectName(QStringLiteral("vaultImportSheet"));
    setWindowTitle(QStringLiteral("Import a list"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->setContentsMargins(18, 18, 18, 18);

    column->addWidget(new TintedLabel(
        QStringLiteral("Import a list"), Typography::font(TextStyle::title3, QFont::Bold), {}, this));
    column->addWidget(
        explanation(QStringLiteral("Paste what you have — a list of links, rows copied from a "
                                   "spreadsheet, or the answer your AI gave you. One item per line is "
                                   "enough: a bare link, or “Title | link | tags | what it is”."),
            this));

    auto* outline = new RoundedBox(5, {}, TintedLabel::foreground(Foreground::quaternary), this);
    auto* outlineLayout = new QVBoxLayout(outline);
    // The editor's own frame is turned off below; this one-pixel margin keeps it from covering the
    // outline of the box around it.
    outlineLayout->setContentsMargins(1, 1, 1, 1);
    editor_ = new StoredTextEdit(outline);
    editor_->setObjectName(QStringLiteral("importText"));
    editor_->setAccessibleName(QStringLiteral("Import a list"));
    editor_->setFont(Typography::monospaced(TextStyle::caption));
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setMinimumHeight(180);
    editor_->setTabChangesFocus(true);
    outlineLayout->addWidget(editor_);
    column->addWidget(outline, 1);

    auto* fileRow = new QHBoxLayout;
    fileRow->setSpacing(8);
    choose_ = new QPushButton(QStringLiteral("Choose a file…"), this);
    choose_->setFont(Typography::font(TextStyle::callout));
    fileRow->addWidget(choose_);
    fileNote_ = new TintedLabel(QString(), Typography::font(TextStyle::caption),
        TintedLabel::foreground(Foreground::secondary), this);
    fileNote_->setObjectName(QStringLiteral("fileNote"));
    fileNote_->hide();
    fileRow->addWidget(fileNote_);
    fileRow->addStretch(1);
    column->addLayout(fileRow);

    summary_ = new TintedLabel(QString(), Typography::font(TextStyle::caption), {}, this);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setWordWrap(true);
    // Room for two lines and 2 spare pixels: with a line spacing of 14 that is 30. The summary
    // quotes the first item's title, and a long one would otherwise wrap on and take height from
    // the editor.
    summary_->setMaximumHeight(2 * summary_->fontMetrics().lineSpacing() + 2);
    column->addWidget(summary_);

    refresh_ = new QCheckBox(
        QStringLiteral("Also refresh the title, tags and note of ones already in my vault"), this);
    refresh_->setFont(Typography::font(TextStyle::callout));
    column->addWidget(refresh_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    add_ = new QPushButton(this);
    add_->setObjectName(QStringLiteral("addButton"));
    add_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(add_);
    column->addLayout(buttons);
    setProminent(add_);
    applyPlaceholderColour(this);

    connect(
        editor_, &StoredTextEdit::storedTextEdited, this, [this] { model_.setText(editor_->storedText()); });
    connect(refresh_, &QCheckBox::toggled, &model_, &VaultImportSheetModel::setUpdate);
    connect(choose_, &QPushButton::clicked, this, [this] { model_.chooseFile(*picker_, this); });
    connect(cancel_, &QPushButton::clicked, &model_, &VaultImportSheetModel::cancel);
    connect(add_, &QPushButton::clicked, this, [this] {
        // Asks the model again at the click, so its current counts decide and not the state the
        // button was last given.
        if (model_.addEnabled())
            model_.add();
    });
    connect(&model_, &VaultImportSheetModel::changed, this, &VaultImportSheet::followModel);
    connect(&model_, &VaultImportSheetModel::fileNoteChanged, this, [this] {
        fileNote_->setText(model_.fileNote());
        fileNote_->setHidden(model_.fileNote().isEmpty());
    });
    connect(&model_, &VaultImportSheetModel::textReplaced, this, [this] {
        // The text comes from the model here. With its signals blocked, the editor cannot report
        // the replacement as an edit and send it back to setText().
        const QSignalBlocker quiet(editor_);
        editor_->setPlainText(model_.text());
    });
    // Cancel closes through accept() too, so the dialog's result does not tell it from Add. A
    // caller learns of an import through onAdd.
    connect(&model_, &VaultImportSheetModel::closeRequested, this, &QDialog::accept);
    // No changed signal has come yet, and add_ was made without a text: this call gives the button
    // its first title and enabled state, and the summary its "Nothing pasted yet."
    followModel();
}

QLabel* VaultImportSheet::summary() const
{
    return summary_;
}

QLabel* VaultImportSheet::fileNote() const
{
    return fileNote_;
}

void VaultImportSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can get more than one show event, for instance when it is hidden and shown again;
    // the model is told of the first alone.
    if (!appeared_) {
        appeared_ = true;
        model_.appeared();
    }
}

void VaultImportSheet::followModel()
{
    summary_->setText(model_.summary());
    summary_->setTint(model_.summaryAccented() ? TintedLabel::brand(BrandRole::accent)
                                               : TintedLabel::foreground(Foreground::secondary));
    add_->setText(model_.addTitle());
    add_->setEnabled(model_.addEnabled());
}

// Repeats the constructor's two styling calls when the application's palette changes, such as on a
// switch between light and dark, so the add button and the placeholder do not keep a look set up
// under the old palette. The event still goes on to QDialog, which has its own handling to do.
bool VaultImportSheet::event(QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange) {
        setProminent(add_);
        applyPlaceholderColour(this);
    }
    return QDialog::event(event);
}

} // namespace larkspan
