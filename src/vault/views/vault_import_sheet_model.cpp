/*
 * Turns the text into items and tries a merge against the vault list the sheet was given, without
 * changing the vault. A text change waits for recountDelay, while a flip of the update option
 * counts at once; both end in recount(), which renews the results that the summary, the button
 * title and its enabled state are read from.
 */
#include "vault/views/vault_import_sheet_model.h"

#include "platform/text.h"
#include "vault/vault_import.h"
#include "vault/views/file_picker.h"
#include "vault/views/vault_copy.h"
#include "vault/views/vault_list_file.h"

namespace larkspan {

VaultImportSheetModel::VaultImportSheetModel(
    QList<Asset> existing, AddAction onAdd, ViewScheduler scheduler, QObject* parent)
    : QObject(parent)
    , existing_(std::move(existing))
    , onAdd_(std::move(onAdd))
    , scheduler_(std::move(scheduler))
{
}

VaultImportSheetModel::~VaultImportSheetModel()
{
    // The scheduled callback captures this, so it must not run once the model is gone.
    if (pending_)
        pending_->cancel();
}

void VaultImportSheetModel::appeared()
{
    scheduleRecount();
}

void VaultImportSheetModel::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    scheduleRecount();
}

void VaultImportSheetModel::setUpdate(bool value)
{
    if (value == update_)
        return;
    update_ = value;
    recount();
}

void VaultImportSheetModel::scheduleRecount()
{
    // Each change restarts the wait, so a burst of keystrokes leads to one parse and merge after
    // the last.
    if (pending_)
        pending_->cancel();
    pending_ = scheduler_(recountDelay, [this] {
        pending_.reset();
        recount();
    });
}

void VaultImportSheetModel::recount()
{
    incoming_ = vaultImport::parse(text_);
    preview_ = vaultLogic::merge(existing_, incoming_, update_);
    Q_EMIT changed();
}

QString VaultImportSheetModel::summary() const
{
    if (text::trimWhitespace(text_).isEmpty())
        return QStringLiteral("Nothing pasted yet.");
    if (incoming_.isEmpty())
        return QStringLiteral("Couldn't find any links or items in that.");
    QString line = QStringLiteral("Found %1 — %2 new").arg(incoming_.size()).arg(preview_.added);
    if (update_ && preview_.updated > 0)
        line += QStringLiteral(", %1 to refresh").arg(preview_.updated);
    // skipped includes the items left out for a full vault. With 5 skipped and 2 of them left out,
    // the line says 3 already saved or repeated and reports the 2 separately.
    const int known = preview_.skipped - preview_.leftOutFull;
    if (known > 0)
        line += QStringLiteral(", %1 already saved or repeated").arg(known);
    if (preview_.leftOutFull > 0)
        line += vaultCopy::leftOutFull(preview_.leftOutFull);
    return line + QStringLiteral(" · first: “%1”").arg(incoming_.constFirst().title);
}

QString VaultImportSheetModel::addTitle() const
{
    if (update_ && preview_.updated > 0) {
        if (preview_.added < 1)
            return QStringLiteral("Refresh %1").arg(preview_.updated);
        return QStringLiteral("Add %1, refresh %2").arg(preview_.added).arg(preview_.updated);
    }
    return QStringLiteral("Add %1").arg(preview_.added);
}

bool VaultImportSheetModel::addEnabled() const
{
    return preview_.added + (update_ ? preview_.updated : 0) > 0;
}

void VaultImportSheetModel::add()
{
    // The count below covers the waiting one. Counting here means a click within the delay still
    // hands over the items of the latest text.
    if (pending_) {
        pending_->cancel();
        pending_.reset();
    }
    recount();
    if (onAdd_)
        onAdd_(incoming_, update_);
    Q_EMIT closeRequested();
}

void VaultImportSheetModel::cancel()
{
    Q_EMIT closeRequested();
}

void VaultImportSheetModel::chooseFile(FilePicker& picker, QWidget* parent)
{
    if (const std::optional<QString> path = picker.chooseFile(parent))
        loadFile(*path);
}

void VaultImportSheetModel::loadFile(const QString& path)
{
    VaultListFile file = vaultListFile::read(path);
    fileNote_ = file.note;
    Q_EMIT fileNoteChanged();
    // The note is set even when no text came back; the text already in the sheet then stays.
    if (!file.text)
        return;
    // Compared before the move below replaces text_. Equal text needs no new count, though the
    // editor is still told to show it.
    const bool same = *file.text == text_;
    text_ = std::move(*file.text);
    Q_EMIT textReplaced();
    if (!same)
        scheduleRecount();
}

} // namespace larkspan
