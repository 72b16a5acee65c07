#pragma once

#include "ui/view_scheduler.h"
#include "vault/views/vault_import_sheet_model.h"

#include <memory>
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace larkspan {

class StoredTextEdit;

class FilePicker;
class TintedLabel;

// The sheet in which the host pastes or loads a list, sees at once what it would add or
// refresh, and hands it to the tab. Window-modal over the settings window.
class VaultImportSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 540;

    VaultImportSheet(QList<Asset> existing, VaultImportSheetModel::AddAction onAdd, ViewScheduler scheduler,
        std::shared_ptr<FilePicker> picker, QWidget* parent = nullptr);

    VaultImportSheetModel& model() { return model_; }
    StoredTextEdit* editor() const { return editor_; }
    QLabel* summary() const;
    QLabel* fileNote() const;
    QCheckBox* refreshToggle() const { return refresh_; }
    QPushButton* chooseButton() const { return choose_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* addButton() const { return add_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void followModel();
    bool event(QEvent* event) override;

    VaultImportSheetModel model_;
    std::shared_ptr<FilePicker> picker_;
    bool appeared_ = false;
    StoredTextEdit* editor_;
    TintedLabel* fileNote_;
    TintedLabel* summary_;
    QCheckBox* refresh_;
    QPushButton* choose_;
    QPushButton* cancel_;
    QPushButton* add_;
};

} // namespace larkspan
