/*
 * Joins a list column and a detail pane to one model: widgets turn input into model calls, and the
 * model's signals redraw the widgets. The rows come from the model's vault or, under a filter,
 * from a search whose answer may arrive later. The selection is kept in the model as ids and
 * mapped to list rows again after the rows change. The detail pane holds one view at a time,
 * updated while it still fits and replaced otherwise. The delete box and the import sheet open
 * when a model flag turns true, and closing them turns it false.
 */
#include "vault/views/vault_tab.h"

#include "platform/dispatch.h"
#include "platform/text.h"
#include "ui/delete_confirmation.h"
#include "ui/edit_button.h"
#include "vault/views/file_picker.h"
#include "vault/views/vault_editor.h"
#include "vault/views/vault_filter_search.h"
#include "vault/views/vault_import_sheet.h"
#include "vault/views/vault_list_model.h"
#include "vault/views/vault_list_row.h"
#include "vault/views/vault_overview.h"
#include "vault/views/vault_selection_pane.h"
#include "vault/views/vault_view_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace larkspan {

namespace {

// After the vault changes, the filter's index is made again this long after the last change, so
// a burst of edits makes it once.
constexpr double prepareDelay = 1.0;

// Rows laid out in one pass: a vault of 1000 rows takes five.
constexpr int listBatch = 200;

// The split view's divider: a hairline that can be dragged.
class HairlineHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    // The colour is looked up at each paint, so no stored copy can go stale when the appearance
    // changes.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Typography::foreground(Foreground::quaternary));
    }
};

class HairlineSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    // QSplitter gets its handles from this hook, so overriding it is what puts the hairline in
    // place of the style's own handle.
    QSplitterHandle* createHandle() override { return new HairlineHandle(orientation(), this); }
};

} // namespace

VaultTab::VaultTab(ActionRunner& runner, QWidget* parent)
    : VaultTab(runner, Options {}, parent)
{
}

VaultTab::VaultTab(ActionRunner& runner, Options options, QWidget* parent)
    : QWidget(parent)
    , model_(runner)
    , options_(std::move(options))
{
    setObjectName(QStringLiteral("vaultTab"));
    // Settled here, before followShowImport hands the picker on to the sheet.
    if (!options_.picker)
        options_.picker = makeDialogFilePicker();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new HairlineSplitter(Qt::Horizontal, this);
    // Otherwise a drag past a side's minimum width would fold that side away altogether.
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(1);
    layout->addWidget(splitter_);

    // The list column: filter, list, divider, buttons; no spacing between them.
    column_ = new QWidget(splitter_);
    column_->setMinimumWidth(listMinWidth);
    column_->setMaximumWidth(listMaxWidth);
    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* filterBox = new QWidget(column_);
    auto* filterLayout = new QVBoxLayout(filterBox);
    filterLayout->setContentsMargins(6, 6, 6, 6);
    filter_ = new QLineEdit(filterBox);
    filter_->setObjectName(QStringLiteral("filter"));
    filter_->setPlaceholderText(QStringLiteral("Filter"));
    filter_->setAccessibleName(QStringLiteral("Filter"));
    filter_->setFont(Typography::font(TextStyle::body));
    filter_->setStyleSheet(QStringLiteral("QLineEdit { border-radius: 6px; padding: 2px 6px; }"));
    filterLayout->addWidget(filter_);
    column->addWidget(filterBox);

    rows_ = new VaultListModel(this);
    search_ = new VaultFilterSearch(this);
    list_ = new QListView(column_);
    list_->setObjectName(QStringLiteral("vaultList"));
    list_->setAccessibleName(QStringLiteral("Vault items"));
    list_->setModel(rows_);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setUniformItemSizes(false);
    // Rows are laid out a batch at a time: the first screenful is drawn at once, the rest of a
    // long vault follows between the next frames.
    list_->setLayoutMode(QListView::Batched);
    list_->setBatchSize(listBatch);
    list_->setItemDelegate(new VaultRowDelegate(list_));
    // The list shows the window behind it only with both steps: a transparent base colour and a
    // viewport that does not fill itself.
    QPalette quiet = list_->palette();
    quiet.setColor(QPalette::Base, Qt::transparent);
    list_->setPalette(quiet);
    list_->viewport()->setAutoFillBackground(false);
    column->addWidget(list_, 1);

    column->addWidget(new Hairline(Qt::Horizontal, column_));

    auto* buttons = new QWidget(column_);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(6, 6, 6, 6);
    buttonRow->setSpacing(6);
    add_ = new EditButton(QStringLiteral("plus"), QStringLiteral("Add an item"), buttons);
    remove_ = new EditButton(QStringLiteral("minus"), QStringLiteral("Delete the selected items"), buttons);
    import_ = new QPushButton(QStringLiteral("Import a list…"), buttons);
    import_->setFont(Typography::font(TextStyle::callout));
    buttonRow->addWidget(add_);
    buttonRow->addWidget(remove_);
    buttonRow->addStretch(1);
    buttonRow->addWidget(import_);
    column->addWidget(buttons);

    detail_ = new QWidget(splitter_);
    detail_->setObjectName(QStringLiteral("vaultDetail"));
    detail_->setMinimumWidth(detailMinWidth);
    detailLayout_ = new QVBoxLayout(detail_);
    detailLayout_->setContentsMargins(0, 0, 0, 0);

    splitter_->addWidget(column_);
    splitter_->addWidget(detail_);
    // Factors 0 and 1 give the extra width of a growing window to the detail pane. The starting
    // widths keep to the limits: 230 lies between 210 and 270, and 410 is above 340.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({ 230, 410 });

    // textEdited fires for the host's typing but not for setText, so the filterChanged handler
    // below can write to the field without calling setFilter again.
    connect(filter_, &QLineEdit::textEdited, &model_, &VaultTabModel::setFilter);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &VaultTab::followListSelection);
    // An answer can land after the filter was emptied; it is dropped then, because the list is
    // back to showing the whole vault.
    connect(search_, &VaultFilterSearch::rowsReady, this, [this](const QString&, const QList<Asset>& rows) {
        if (!text::trimSpacesTabs(model_.filter()).isEmpty())
            showHits(rows);
    });
    connect(add_, &EditButton::clicked, &model_, [this] { model_.addItem(); });
    connect(remove_, &EditButton::clicked, &model_, [this] { model_.setConfirmingDelete(true); });
    connect(import_, &QPushButton::clicked, &model_, [this] { model_.setShowImport(true); });

    connect(&model_, &VaultTabModel::vaultChanged, this, [this] {
        followVault();
        showDetail();
    });
    // A filter changed by the model, as when addItem clears it, must reach the field. After typing
    // the two texts already match, and skipping setText leaves the caret where it is.
    connect(&model_, &VaultTabModel::filterChanged, this, [this] {
        if (filter_->text() != model_.filter())
            filter_->setText(model_.filter());
        rebuildList();
    });
    connect(&model_, &VaultTabModel::selectionChanged, this, [this] {
        syncSelection();
        showDetail();
    });
    connect(&model_, &VaultTabModel::statusChanged, this, &VaultTab::showDetail);
    connect(&model_, &VaultTabModel::confirmingDeleteChanged, this, &VaultTab::followConfirming);
    connect(&model_, &VaultTabModel::showImportChanged, this, &VaultTab::followShowImport);

    // The signals report changes only, so the first state is put in by hand. The rows and the
    // search get the vault before rebuildList uses them.
    applyAppearance();
    const QList<Asset> vault = model_.vault();
    rows_->setVault(vault);
    search_->setVault(vault);
    rebuildList();
    showDetail();
}

bool VaultTab::event(QEvent* event)
{
    // The placeholder colours are set explicitly, so they have to be set again when the
    // application's palette changes.
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyAppearance();
    return QWidget::event(event);
}

void VaultTab::applyAppearance()
{
    applyPlaceholderColour(this);
    applyPlaceholderColour(filter_); // styled on its own, so it inherits no palette
}

VaultTab::~VaultTab()
{
    // The delayed call captures this and uses search_, so it must not fire once the tab is going
    // away.
    prepareSoon_.cancel();
    // The detail pane's views hold bindings into the model; they go first.
    clearDetail();
}

// The QPointer becomes null by itself when the view is deleted, so callers get null and not a
// dangling pointer. The four getters below work the same way.
VaultEditor* VaultTab::editor() const
{
    return editor_;
}

VaultOverview* VaultTab::overview() const
{
    return overview_;
}

VaultSelectionPane* VaultTab::selectionPane() const
{
    return several_;
}

QMessageBox* VaultTab::confirmation() const
{
    return confirmation_;
}

VaultImportSheet* VaultTab::importSheet() const
{
    return sheet_;
}

QStringList VaultTab::rowIds() const
{
    QStringList ids;
    ids.reserve(rows_->rowCount());
    for (int i = 0; i < rows_->rowCount(); ++i)
        ids << rows_->idAt(i);
    return ids;
}

void VaultTab::followVault()
{
    // One reading of the vault goes to both, so the rows and the search work on the same items.
    const QList<Asset> vault = model_.vault();
    rows_->setVault(vault);
    search_->setVault(vault);
    rebuildList();
    // Each change calls off the wait before it: with a delay of 1.0, changes at 0, 0.4 and 0.8
    // lead to one prepare at 1.8. A hidden tab starts no wait, since showEvent prepares when the
    // tab is next shown.
    prepareSoon_.cancel();
    if (isVisible())
        prepareSoon_ = options_.scheduler(prepareDelay, [this] { search_->prepare(); });
}

// The search may answer at once, and its rows are then shown here. When it gives no value, the old
// rows stay and the rowsReady handler shows the new ones later.
void VaultTab::rebuildList()
{
    const QString filter = text::trimSpacesTabs(model_.filter());
    // A filter of spaces and tabs alone counts as none. A search still under way is called off, as
    // its rows are no longer wanted.
    if (filter.isEmpty()) {
        search_->cancel();
        rows_->showHits(false);
        syncSelection();
        return;
    }
    // Searching a large vault can take longer than a keystroke may wait: the letter shows at
    // once, the rows when the search lands, and only the newest filter's rows are drawn.
    if (const std::optional<QList<Asset>> rows = search_->request(filter))
        showHits(*rows);
}

void VaultTab::showHits(const QList<Asset>& rows)
{
    // The hits are set before the list switches to them, so an earlier filter's rows do not appear
    // first. The selection follows last because the same id may now sit in another row.
    rows_->setHits(rows);
    rows_->showHits(true);
    syncSelection();
}

void VaultTab::syncSelection()
{
    // select() below makes the list report its selection at once. Without this flag
    // followListSelection would take that report for a click and drop from the model the selected
    // ids that have no row under the filter.
    syncing_ = true;
    QItemSelection selection;
    int current = -1;
    for (const QString& id : model_.selection()) {
        const int row = rows_->rowOf(id);
        // A selected item that the filter hides has no row; it is skipped here but stays selected
        // in the model.
        if (row < 0)
            continue;
        const QModelIndex at = rows_->index(row);
        selection.select(at, at);
        // The ids come from a set in no fixed order, so the topmost row is picked: rows 7, 2 and 5
        // make row 2 current.
        if (current < 0 || row < current)
            current = row;
    }
    QItemSelectionModel* selected = list_->selectionModel();
    if (selected->selection() != selection)
        selected->select(selection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves only the current row, where keyboard movement starts, and leaves the selected
    // rows as they were just set.
    if (current >= 0 && list_->currentIndex().row() != current)
        selected->setCurrentIndex(rows_->index(current), QItemSelectionModel::NoUpdate);
    // Follows the model and not the visible rows, so a selected item can be deleted while the
    // filter hides it.
    remove_->setEnabled(!model_.selection().isEmpty());
    syncing_ = false;
}

void VaultTab::followListSelection()
{
    if (syncing_)
        return;
    // The whole selection is read afresh, not just the signal's difference. Once the host selects
    // in the list, ids without a row therefore leave the model's selection.
    QSet<QString> ids;
    for (const QModelIndex& index : list_->selectionModel()->selectedIndexes())
        ids.insert(rows_->idAt(index.row()));
    model_.setSelection(ids);
}

VaultRow VaultTab::rowAt(int index) const
{
    return rows_->rowAt(index);
}

void VaultTab::clearDetail()
{
    // Deleted at once and not with deleteLater: the destructor needs the views gone before the
    // model they are bound to is destroyed. The QPointers turn null on their own.
    for (QWidget* pane : std::initializer_list<QWidget*> { editor_, overview_, several_ }) {
        if (pane)
            delete pane;
    }
    editorId_.clear();
}

void VaultTab::showDetail()
{
    switch (model_.detail()) {
    case VaultTabModel::Detail::editor: {
        const QString id = model_.editedId();
        // A keystroke written through the binding comes back here by way of vaultChanged.
        // Refreshing the same editor keeps the field the host is typing in from being torn down.
        if (editor_ && editorId_ == id) {
            editor_->refresh();
            return;
        }
        // This also empties editorId_, so the new id can be stored only afterwards.
        clearDetail();
        editorId_ = id;
        editor_ = new VaultEditor(model_.binding(id), model_.runner(), detail_);
        editor_->layout()->setContentsMargins(20, 20, 20, 20);
        detailLayout_->addWidget(editor_);
        // Qt shows a widget laid into a visible parent only from a later event; this makes the
        // editor visible before the call returns.
        if (isVisible())
            editor_->show();
        return;
    }
    case VaultTabModel::Detail::overview:
        // Only the count and the status can differ in an overview that is already up. A status set
        // while another view shows is picked up when the next overview is built.
        if (overview_) {
            overview_->setSavedCount(model_.savedCount());
            overview_->setStatus(model_.status());
            return;
        }
        clearDetail();
        overview_ = new VaultOverview(model_.runner(), model_.savedCount(), model_.status(),
            { [this] { model_.addItem(); }, [this] { model_.setShowImport(true); } }, options_.scheduler,
            detail_);
        detailLayout_->addWidget(overview_);
        return;
    case VaultTabModel::Detail::several:
        // Going from two selected items to three changes only the texts.
        if (several_) {
            several_->setTexts(model_.severalHeadline(), model_.severalDeleteTitle());
            return;
        }
        clearDetail();
        several_ = new VaultSelectionPane(
            model_.severalHeadline(), model_.severalDeleteTitle(),
            [this] { model_.setConfirmingDelete(true); }, detail_);
        detailLayout_->addWidget(several_);
        return;
    }
}

void VaultTab::followConfirming()
{
    // The signal comes for both values of the flag. Only a rise opens a box, and only while none
    // is open.
    if (!model_.confirmingDelete() || confirmation_)
        return;
    const DeleteConfirmation confirmation
        = deleteConfirmation(this, model_.deleteTitle(), VaultTabModel::deleteMessage());
    QMessageBox* box = confirmation.box;
    QPushButton* remove = confirmation.remove;
    confirmation_ = box;
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Keeps the host from changing the selection behind the box after its title was worked out.
    box->setWindowModality(Qt::WindowModal);
    // Only a click on the remove button deletes; any other way of closing the box leaves the vault
    // alone.
    connect(box, &QMessageBox::finished, this, [this, box, remove] {
        const bool confirmed = box->clickedButton() == remove;
        // The flag must fall whatever the outcome: setConfirmingDelete ignores an equal value, so
        // a flag left true would make the next press of the minus button do nothing.
        model_.setConfirmingDelete(false);
        if (confirmed)
            model_.deleteSelected();
    });
    // Returns without waiting, so the result is handled in the finished handler above.
    box->open();
}

void VaultTab::followShowImport()
{
    if (!model_.showImport() || sheet_)
        return;
    // The sheet is given the vault as it stands at opening, but importItems merges into the vault
    // as stored when the items come back.
    auto* sheet = new VaultImportSheet(
        model_.vault(), [this](const QList<Asset>& items, bool update) { model_.importItems(items, update); },
        options_.scheduler, options_.picker, this);
    sheet_ = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // As with the delete box, the flag has to fall before the import button can open another
    // sheet.
    connect(sheet, &QDialog::finished, this, [this] { model_.setShowImport(false); });
    sheet->open();
}

void VaultTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The host is looking at the list: the filter's index is made meanwhile, ready for a key.
    search_->prepare();
}

void VaultTab::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Leaving the tab (another tab, the window closed) takes any still-empty item with it; a
    // minimised window is still on this tab.
    if (!event->spontaneous())
        model_.tabHidden();
}

// The tab is made without a parent, so it belongs to the caller until it is placed in another
// widget.
QWidget* makeVaultTab(ActionRunner& runner)
{
    return new VaultTab(runner);
}

} // namespace larkspan
