#pragma once

#include "ui/view_scheduler.h"
#include "vault/views/vault_tab_model.h"

#include <memory>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QListView;
class QMessageBox;
class QPushButton;
class QSplitter;
class QVBoxLayout;

namespace larkspan {

class ActionRunner;
class EditButton;
class FilePicker;
class VaultEditor;
class VaultFilterSearch;
class VaultImportSheet;
class VaultListModel;
class VaultOverview;
class VaultSelectionPane;

// The settings window's "vault" tab: the filtered list of items with its buttons on the left,
// and on the right the editor of the selected item, the vault overview, or the multi-selection
// pane; the delete confirmation and the import sheet open over it.
class VaultTab : public QWidget {
    Q_OBJECT
public:
    struct Options {
        ViewScheduler scheduler = realTimeScheduler(); // the copy reset and the sheet's recount
        std::shared_ptr<FilePicker> picker; // the platform's open dialog when none
    };

    static constexpr int listMinWidth = 210;
    static constexpr int listMaxWidth = 270;
    static constexpr int detailMinWidth = 340;

    explicit VaultTab(ActionRunner& runner, QWidget* parent = nullptr);
    VaultTab(ActionRunner& runner, Options options, QWidget* parent = nullptr);
    ~VaultTab() override;

    VaultTabModel& model() { return model_; }

    QSplitter* splitter() const { return splitter_; }
    QLineEdit* filterField() const { return filter_; }
    QListView* list() const { return list_; }
    EditButton* addButton() const { return add_; }
    EditButton* removeButton() const { return remove_; }
    QPushButton* importButton() const { return import_; }
    // The detail pane's one content; only the one that shows is not null.
    VaultEditor* editor() const;
    VaultOverview* overview() const;
    VaultSelectionPane* selectionPane() const;
    QMessageBox* confirmation() const;
    VaultImportSheet* importSheet() const;
    // The ids of the rows in the list, top to bottom, and what one row shows.
    QStringList rowIds() const;
    VaultRow rowAt(int index) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The stored vault changed: the whole list follows it in place, and a filter is searched
    // again over it.
    void followVault();
    // Shows the rows under the filter: the whole vault at once when there is none, else the
    // filter's rows once they are known (the last filter's rows stay meanwhile).
    void rebuildList();
    void showHits(const QList<Asset>& rows);
    // Selects the rows of the selected ids.
    void syncSelection();
    void followListSelection();
    void showDetail();
    void followConfirming();
    void followShowImport();
    void clearDetail();
    void applyAppearance();

    VaultTabModel model_;
    Options options_;
    bool syncing_ = false;
    VaultListModel* rows_;
    VaultFilterSearch* search_;
    dispatch::Cancellable prepareSoon_;
    QSplitter* splitter_;
    QWidget* column_;
    QLineEdit* filter_;
    QListView* list_;
    EditButton* add_;
    EditButton* remove_;
    QPushButton* import_;
    QWidget* detail_;
    QVBoxLayout* detailLayout_;
    QPointer<VaultEditor> editor_;
    QPointer<VaultOverview> overview_;
    QPointer<VaultSelectionPane> several_;
    QString editorId_;
    QPointer<QMessageBox> confirmation_;
    QPointer<VaultImportSheet> sheet_;
};

// The tab's content for the settings window.
QWidget* makeVaultTab(ActionRunner& runner);

} // namespace larkspan
