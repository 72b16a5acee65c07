#include "vault/views/vault_tab.h"

#include "platform/dispatch.h"
#include "platform/text.h"
#include "ui/delete_confirmation.h"
#include "ui/edit_button.h"
#include "vault/views/file_picker.h"
#include "vault/views/vault_editor.h"
#include "vault/views/vault_import_sheet.h"
#include "vault/views/vault_list_row.h"
#include "vault/views/vault_overview.h"
#include "vault/views/vault_selection_pane.h"
#include "vault/views/vault_view_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace larkspan {

namespace {

constexpr int idRole = Qt::UserRole;

// The split view's divider: a hairline that can be dragged.
class HairlineHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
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
    if (!options_.picker)
        options_.picker = makeDialogFilePicker();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new HairlineSplitter(Qt::Horizontal, this);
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

    list_ = new QListWidget(column_);
    list_->setObjectName(QStringLiteral("vaultList"));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setUniformItemSizes(false);
    list_->setItemDelegate(new VaultRowDelegate(list_));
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
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({ 230, 410 });

    connect(filter_, &QLineEdit::textEdited, &model_, &VaultTabModel::setFilter);
    connect(list_, &QListWidget::itemSelectionChanged, this, &VaultTab::followListSelection);
    connect(add_, &EditButton::clicked, &model_, [this] { model_.addItem(); });
    connect(remove_, &EditButton::clicked, &model_, [this] { model_.setConfirmingDelete(true); });
    connect(import_, &QPushButton::clicked, &model_, [this] { model_.setShowImport(true); });

    connect(&model_, &VaultTabModel::vaultChanged, this, [this] {
        rebuildList();
        showDetail();
    });
    connect(&model_, &VaultTabModel::filterChanged, this, [this] {
        if (filter_->text() != model_.filter())
            filter_->setText(model_.filter());
        rebuildList();
    });
    connect(&model_, &VaultTabModel::selectionChanged, this, [this] {
        showRows(rows_);
        showDetail();
    });
    connect(&model_, &VaultTabModel::statusChanged, this, &VaultTab::showDetail);
    connect(&model_, &VaultTabModel::confirmingDeleteChanged, this, &VaultTab::followConfirming);
    connect(&model_, &VaultTabModel::showImportChanged, this, &VaultTab::followShowImport);

    applyAppearance();
    rebuildList();
    showDetail();
}

bool VaultTab::event(QEvent* event)
{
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
    // The detail pane's views hold bindings into the model; they go first.
    clearDetail();
}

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
    for (int i = 0; i < list_->count(); ++i)
        ids << list_->item(i)->data(idRole).toString();
    return ids;
}

void VaultTab::rebuildList()
{
    const quint64 generation = ++searchGeneration_;
    const QString filter = model_.filter();
    if (text::trimSpacesTabs(filter).isEmpty()) {
        showRows(model_.vault());
        return;
    }
    // Searching a large vault takes longer than a keystroke may wait: the letter shows at once,
    // the rows when the search lands. Only the newest filter's rows are drawn.
    QPointer<VaultTab> self(this);
    dispatch::global([self, generation, filter, vault = model_.vault()] {
        QList<Asset> rows = VaultTabModel::shownFor(filter, vault);
        dispatch::main().async([self, generation, rows = std::move(rows)] {
            if (self && self->searchGeneration_ == generation)
                self->showRows(rows);
        });
    });
}

void VaultTab::showRows(const QList<Asset>& rows)
{
    rows_ = rows;
    syncing_ = true;
    // The same items in the same order (an edit, a commit elsewhere): each row is redrawn in
    // place, so typing in the editor never rebuilds the list.
    bool sameOrder = list_->count() == rows.size();
    for (int i = 0; sameOrder && i < rows.size(); ++i)
        sameOrder = list_->item(i)->data(idRole).toString() == rows[i].id;
    if (!sameOrder) {
        list_->clear();
        for (const Asset& asset : rows) {
            auto* item = new QListWidgetItem(list_);
            item->setData(idRole, asset.id);
        }
    }
    QListWidgetItem* current = nullptr;
    for (int i = 0; i < rows.size(); ++i) {
        QListWidgetItem* item = list_->item(i);
        const VaultRow row = vaultRow(rows[i]);
        if (item->data(VaultRowDelegate::rowRole).value<VaultRow>() != row) {
            item->setData(VaultRowDelegate::rowRole, QVariant::fromValue(row));
            item->setToolTip(row.subtitle.isEmpty() ? row.title : row.title + u'\n' + row.subtitle);
            // The delegate paints the row from rowRole; a screen reader reads these.
            item->setData(Qt::AccessibleTextRole, row.title);
            item->setData(Qt::AccessibleDescriptionRole, row.subtitle);
        }
        const bool selected = model_.selection().contains(row.id);
        if (item->isSelected() != selected)
            item->setSelected(selected);
        if (selected && !current)
            current = item;
    }
    if (current && list_->currentItem() != current)
        list_->setCurrentItem(current, QItemSelectionModel::NoUpdate);
    remove_->setEnabled(!model_.selection().isEmpty());
    syncing_ = false;
}

void VaultTab::followListSelection()
{
    if (syncing_)
        return;
    QSet<QString> ids;
    for (QListWidgetItem* item : list_->selectedItems())
        ids.insert(item->data(idRole).toString());
    model_.setSelection(ids);
}

VaultRow VaultTab::rowAt(int index) const
{
    QListWidgetItem* item = list_->item(index);
    return item ? item->data(VaultRowDelegate::rowRole).value<VaultRow>() : VaultRow {};
}

void VaultTab::clearDetail()
{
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
        if (editor_ && editorId_ == id) {
            editor_->refresh();
            return;
        }
        clearDetail();
        editorId_ = id;
        editor_ = new VaultEditor(model_.binding(id), model_.runner(), detail_);
        editor_->layout()->setContentsMargins(20, 20, 20, 20);
        detailLayout_->addWidget(editor_);
        if (isVisible())
            editor_->show();
        return;
    }
    case VaultTabModel::Detail::overview:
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
    if (!model_.confirmingDelete() || confirmation_)
        return;
    const DeleteConfirmation confirmation
        = deleteConfirmation(this, model_.deleteTitle(), VaultTabModel::deleteMessage());
    QMessageBox* box = confirmation.box;
    QPushButton* remove = confirmation.remove;
    confirmation_ = box;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, this, [this, box, remove] {
        const bool confirmed = box->clickedButton() == remove;
        model_.setConfirmingDelete(false);
        if (confirmed)
            model_.deleteSelected();
    });
    box->open();
}

void VaultTab::followShowImport()
{
    if (!model_.showImport() || sheet_)
        return;
    auto* sheet = new VaultImportSheet(
        model_.vault(), [this](const QList<Asset>& items, bool update) { model_.importItems(items, update); },
        options_.scheduler, options_.picker, this);
    sheet_ = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] { model_.setShowImport(false); });
    sheet->open();
}

void VaultTab::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Leaving the tab (another tab, the window closed) takes any still-empty item with it; a
    // minimised window is still on this tab.
    if (!event->spontaneous())
        model_.tabHidden();
}

QWidget* makeVaultTab(ActionRunner& runner)
{
    return new VaultTab(runner);
}

} // namespace larkspan
