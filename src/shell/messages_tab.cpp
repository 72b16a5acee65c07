/*
 * Shows the saved messages as a list beside an editor for the selected one. Selecting, dragging,
 * adding and deleting are passed to the model, and its two signals bring the list and the
 * right-hand pane up to date. Because those updates also change the list's selection, a shared
 * flag marks them so that they are not taken for the user's own actions. After a change to the
 * messages the list has to be filled before the pane is chosen, as the pane step selects a row by
 * its index. The editor is replaced when the selection moves to another message and otherwise
 * kept.
 */
#include "shell/messages_tab.h"

#include "shell/message_editor.h"
#include "ui/brand.h"
#include "ui/delete_confirmation.h"
#include "ui/edit_button.h"
#include "ui/panel_labels.h"
#include "ui/symbols.h"
#include "ui/tinted_label.h"
#include "ui/typography.h"

#include <memory>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace larkspan {

namespace {

// These double as the positions in the stacked widget, so the pages must be inserted in this order
// and under these numbers.
enum PaneIndex { editorPane = 0, emptyPane = 1, promptPane = 2 };

QWidget* emptyState(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(8);
    column->addStretch();
    auto* symbol = new QLabel(box);
    symbol->setPixmap(Symbols::pixmap(
        QStringLiteral("text.bubble"), 28, 2.0, Typography::foreground(Foreground::tertiary)));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    auto* headline = new QLabel(QStringLiteral("No messages yet"), box);
    headline->setFont(Typography::font(TextStyle::headline));
    headline->setAlignment(Qt::AlignCenter);
    column->addWidget(headline);
    auto* hint = new TintedLabel(
        QStringLiteral("Click + to write your first one."), TextStyle::caption, Foreground::secondary, box);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    column->addStretch();
    return box;
}

} // namespace

MessagesTab::MessagesTab(ActionRunner& runner, QWidget* parent)
    : MessagesTab(runner, &MessagesTab::confirmWithMessageBox, parent)
{
}

MessagesTab::MessagesTab(ActionRunner& runner, Confirm confirm, QWidget* parent)
    : QWidget(parent)
    , model_(runner)
    , confirm_(std::move(confirm))
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    outer->addWidget(split);

    auto* left = new QWidget(split);
    left->setMinimumWidth(160);
    left->setMaximumWidth(220);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    list_ = new QListWidget(left);
    list_->setAccessibleName(QStringLiteral("Messages"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setSpacing(3);
    // A long label is cut with "…" (whole in its tooltip) rather than scrolling the list sideways.
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setTextElideMode(Qt::ElideRight);
    styleList();
    leftColumn->addWidget(list_, 1);
    leftColumn->addWidget(dividerLine(left));
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 6, 6, 6);
    buttons->setSpacing(6);
    add_ = new EditButton(QStringLiteral("plus"), QStringLiteral("Add a message"), left);
    delete_ = new EditButton(QStringLiteral("minus"), QStringLiteral("Delete the selected message"), left);
    buttons->addWidget(add_);
    buttons->addWidget(delete_);
    buttons->addStretch();
    leftColumn->addLayout(buttons);

    pane_ = new QStackedWidget(split);
    pane_->setMinimumWidth(340);
    editorHolder_ = new QWidget(pane_);
    // The holder stays in the stack for good while editors come and go inside it; showPane adds
    // the new ones to this layout.
    auto* holderLayout = new QVBoxLayout(editorHolder_);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    pane_->insertWidget(editorPane, editorHolder_);
    pane_->insertWidget(emptyPane, emptyState(pane_));
    auto* prompt
        = new TintedLabel(QStringLiteral("Select a message"), TextStyle::body, Foreground::secondary, pane_);
    prompt->setAlignment(Qt::AlignCenter);
    pane_->insertWidget(promptPane, prompt);
    split->addWidget(left);
    split->addWidget(pane_);
    split->setStretchFactor(1, 1);
    split->setSizes({ 200, 440 });

    connect(add_, &EditButton::clicked, this, [this] { model_.add(); });
    connect(delete_, &EditButton::clicked, this, [this] {
        // The question and the deletion are separate steps: the title names what the model has
        // selected, and requestDelete runs only on a yes.
        if (!model_.canDelete())
            return;
        if (confirm_(this, model_.confirmationTitle(),
                QStringLiteral("Any Stream Deck key or shortcut pointing to it will stop working.")))
            requestDelete();
    });
    // The selection, not the current row: a list that takes the keyboard moves its current row to
    // the first message without selecting anything.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        // Filling the list in code changes its selection as well. Without this check, clearing the
        // list would reach the model as the user deselecting the message.
        if (filling_)
            return;
        const QList<QListWidgetItem*> chosen = list_->selectedItems();
        const int row = chosen.isEmpty() ? -1 : list_->row(chosen.first());
        const QList<Preset>& presets = model_.presets();
        // A row outside the stored messages counts as no selection, which covers a list that is
        // briefly out of step with them.
        model_.select(
            row >= 0 && row < presets.size() ? std::optional<QString>(presets[row].id) : std::nullopt);
    });
    connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
        [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
            if (filling_)
                return;
            // The target row is counted with the dragged row still in its old place. Dragging row
            // 1 to just before row 4 reports 4, but the message ends up at index 3; dragging row 3
            // up to row 1 reports 1 and needs no correction.
            const int to = row > start ? row - 1 : row;
            // The list is still inside its drop; the store follows once it is done.
            QTimer::singleShot(0, this, [this, start, to] { model_.move(start, to); });
        });
    // The editor is refreshed last because showPane may have removed or replaced it, and one that
    // was kept may still show the old text.
    connect(&model_, &MessagesTabModel::presetsChanged, this, [this] {
        fillList();
        showPane();
        if (editor_)
            editor_->refresh();
    });
    connect(&model_, &MessagesTabModel::selectionChanged, this, &MessagesTab::showPane);
    fillList();
    showPane();
}

void MessagesTab::styleList()
{
    // The selected row in the brand's accent, as in the rest of the window.
    const QColor accent = Brand::color(BrandRole::accent);
    QPalette p = list_->palette();
    // Both groups get the accent so that the selected row looks the same when the window is not
    // the active one.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        p.setColor(group, QPalette::Highlight, accent);
        p.setColor(group, QPalette::HighlightedText, Brand::textOn(accent));
    }
    list_->setPalette(p);
}

void MessagesTab::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The palette can change before the constructor has made the list, hence the null check. The
    // styling_ flag stops a change caused by styleList itself from starting it again.
    if (event->type() == QEvent::PaletteChange && list_ && !styling_) {
        styling_ = true;
        styleList();
        styling_ = false;
    }
}

bool MessagesTab::confirmWithMessageBox(QWidget* parent, const QString& title, const QString& text)
{
    const DeleteConfirmation confirmation = deleteConfirmation(parent, title, text);
    // The box is freed on return, so the clicked button has to be compared before that. Closing
    // the box in any way other than the remove button counts as a no.
    const std::unique_ptr<QMessageBox> box(confirmation.box);
    box->exec();
    return box->clickedButton() == confirmation.remove;
}

void MessagesTab::requestDelete()
{
    // Deletes without asking; the confirmation belongs to the delete button's handler.
    model_.deleteSelected();
}

void MessagesTab::fillList()
{
    filling_ = true;
    // With an unchanged number of messages the rows are relabelled in place, which keeps the
    // selection and the scroll position while a label is being typed. A different number rebuilds
    // the list and loses the selection, which showPane then restores.
    const QList<Preset>& presets = model_.presets();
    // Labels are the host's own text, never looked up anywhere.
    if (list_->count() != presets.size()) {
        list_->clear();
        for (const Preset& preset : presets) {
            list_->addItem(preset.label);
            list_->item(list_->count() - 1)->setToolTip(preset.label);
        }
    } else {
        for (int i = 0; i < presets.size(); ++i) {
            list_->item(i)->setText(presets[i].label);
            list_->item(i)->setToolTip(presets[i].label);
        }
    }
    filling_ = false;
}

void MessagesTab::showPane()
{
    // The flag is a plain bool, not a counter, so fillList and showPane must run one after the
    // other and not inside each other.
    filling_ = true;
    const auto selection = model_.selection();
    int row = -1;
    const QList<Preset>& presets = model_.presets();
    // Without a selection the loop does not run, and an id that is not among the messages matches
    // nothing; in both cases row stays -1.
    for (int i = 0; selection && i < presets.size(); ++i) {
        if (presets[i].id == *selection)
            row = i;
    }
    list_->setCurrentRow(row);
    if (row < 0)
        list_->clearSelection();
    filling_ = false;
    delete_->setEnabled(model_.canDelete());

    const MessagesTabModel::Pane pane = model_.pane();
    // A new selection gets an editor of its own, so its state and focus start afresh.
    if (pane != MessagesTabModel::Pane::editor || editorId_ != *selection) {
        // deleteLater keeps the old editor alive until control is back in the event loop, so a
        // call still running inside it can finish. Until then it remains in the holder's layout,
        // and hiding it keeps it from sharing the space with its successor.
        if (editor_) {
            editor_->hide();
            editor_->deleteLater();
        }
        editor_ = nullptr;
        editorId_.clear();
    }
    if (pane == MessagesTabModel::Pane::editor && !editor_) {
        // The id is captured by value, so an editor on its way out still reads and writes its own
        // message and not the newly selected one.
        const QString id = *selection;
        MessageEditor::Binding binding {
            [this, id] { return model_.read(id); },
            [this, id](const Preset& value) { model_.write(id, value); },
        };
        editor_ = new MessageEditor(binding, sendLink(id), model_.runner(), editorHolder_);
        editorHolder_->layout()->addWidget(editor_);
        editorId_ = id;
        // A child added to a parent that is already on screen stays hidden until it is shown
        // explicitly.
        editor_->show();
    }
    pane_->setCurrentIndex(pane == MessagesTabModel::Pane::editor ? editorPane
            : pane == MessagesTabModel::Pane::empty               ? emptyPane
                                                                  : promptPane);
}

} // namespace larkspan
