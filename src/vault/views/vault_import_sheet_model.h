#pragma once

// The import sheet's state and rules: the pasted or loaded text, its parsed items, what merging
// them into the vault would do, the live summary, and the add button's title and state. Nothing
// here commits: the add button hands the items to the tab.

#include "engine/asset.h"
#include "ui/view_scheduler.h"
#include "vault/vault_logic.h"

#include <functional>
#include <optional>
#include <QList>
#include <QObject>
#include <QString>

namespace larkspan {

class FilePicker;

class VaultImportSheetModel : public QObject {
    Q_OBJECT
public:
    // The tab's hand-back: the parsed items and whether known items are refreshed.
    using AddAction = std::function<void(const QList<Asset>& items, bool update)>;

    // Typing or pasting recounts once, this long after the last change.
    static constexpr double recountDelay = 0.18;

    // `existing` is the vault as the sheet opens; the preview is counted against it.
    VaultImportSheetModel(
        QList<Asset> existing, AddAction onAdd, ViewScheduler scheduler, QObject* parent = nullptr);
    ~VaultImportSheetModel() override;

    // The sheet is on screen: one recount, of the empty text, after the usual delay.
    void appeared();

    const QString& text() const { return text_; }
    // Schedules a recount; an earlier pending one is dropped.
    void setText(const QString& text);
    bool update() const { return update_; }
    // Recounts at once.
    void setUpdate(bool value);

    void recount();
    const QList<Asset>& incoming() const { return incoming_; }
    const VaultMergeResult& preview() const { return preview_; }
    const QString& fileNote() const { return fileNote_; }

    QString summary() const;
    // The summary is drawn in the accent colour once anything was found.
    bool summaryAccented() const { return !incoming_.isEmpty(); }
    QString addTitle() const;
    bool addEnabled() const;

    // Recounts, hands the items back and closes.
    void add();
    // Closes; nothing else.
    void cancel();

    // Asks the picker for a file and loads it.
    void chooseFile(FilePicker& picker, QWidget* parent);
    // Loads a chosen file: its text replaces the editor's, or a note says why it was refused.
    void loadFile(const QString& path);

Q_SIGNALS:
    // The counts, the summary or the add button may read differently.
    void changed();
    // The text was replaced from outside the editor (a loaded file).
    void textReplaced();
    void fileNoteChanged();
    void closeRequested();

private:
    void scheduleRecount();

    const QList<Asset> existing_;
    const AddAction onAdd_;
    const ViewScheduler scheduler_;
    QString text_;
    bool update_ = false;
    QList<Asset> incoming_;
    VaultMergeResult preview_;
    QString fileNote_;
    std::optional<dispatch::Cancellable> pending_;
};

} // namespace larkspan
