/*
 * Keeps the tab's selection, filter, status and two dialog flags, and turns the host's actions
 * into changes of the stored vault. A change copies the stored list, alters the copy and commits
 * it whole through the runner; the store's signal then comes out as vaultChanged. The setters do
 * nothing when the value is unchanged, which ends the loop between model and widgets. Blank items
 * are swept away when the selection moves on or the tab is hidden, so a new one has to be selected
 * to stay.
 */
#include "vault/views/vault_tab_model.h"

#include "engine/preset_store.h"
#include "platform/dispatch.h"
#include "platform/text.h"
#include "runner/action_runner.h"
#include "vault/vault_search.h"
#include "vault/views/vault_copy.h"

namespace larkspan {

VaultRow vaultRow(const Asset& asset)
{
    VaultRow row;
    row.id = asset.id;
    const bool blank = asset.isBlank();
    row.symbol = blank   ? QStringLiteral("square.dashed")
        : asset.isLink() ? QStringLiteral("link")
                         : QStringLiteral("text.alignleft");
    row.title = text::trimSpacesTabs(asset.title);
    // An item that is not blank but has a title of spaces alone reads "Untitled"; a blank one
    // reads "New item".
    if (row.title.isEmpty())
        row.title = blank ? QStringLiteral("New item") : QStringLiteral("Untitled");
    row.subtitle = vaultLogic::subtitle(asset);
    return row;
}

bool vaultRowHasSubtitle(const Asset& asset)
{
    // Stops at the first character that is not white space, so a long body is rarely read through:
    // a line break, a space and "a" answer true at the third character.
    for (const QChar c : asset.body) {
        if (!c.isSpace())
            return true;
    }
    return false;
}

VaultTabModel::VaultTabModel(ActionRunner& runner, QObject* parent)
    : QObject(parent)
    , runner_(runner)
    , alive_(&runner)
{
    // Whoever changes the settings (this tab, an agent through the endpoint, another tab), the
    // list and the detail pane are drawn again from the store.
    connect(&runner_.store(), &PresetStore::settingsChanged, this, &VaultTabModel::vaultChanged);
}

QList<Asset> VaultTabModel::vault() const
{
    return runner_.store().settings().producerAssets;
}

void VaultTabModel::setSelection(const QSet<QString>& ids)
{
    if (ids == selection_)
        return;
    // Stored before the signal, so listeners read the new selection. Pruning comes last because
    // its commit can redraw the views, and it takes selection_ rather than ids in case a listener
    // has changed the selection again.
    selection_ = ids;
    Q_EMIT selectionChanged();
    pruneBlanks(selection_);
}

void VaultTabModel::setFilter(const QString& text)
{
    if (text == filter_)
        return;
    filter_ = text;
    Q_EMIT filterChanged();
}

void VaultTabModel::setShowImport(bool value)
{
    if (value == showImport_)
        return;
    showImport_ = value;
    Q_EMIT showImportChanged();
}

void VaultTabModel::setConfirmingDelete(bool value)
{
    if (value == confirmingDelete_)
        return;
    confirmingDelete_ = value;
    Q_EMIT confirmingDeleteChanged();
}

QList<Asset> VaultTabModel::shown() const
{
    return shownFor(filter_, vault());
}

QList<Asset> VaultTabModel::shownFor(const QString& filter, const QList<Asset>& vault)
{
    const QString query = text::trimSpacesTabs(filter);
    if (query.isEmpty())
        return vault;
    QList<Asset> rows;
    for (const VaultHit& hit : vaultSearch::search(query, vault, filterLimit))
        rows << hit.asset;
    return rows;
}

VaultTabModel::Detail VaultTabModel::detail() const
{
    // Two or more ids are counted without checking that they still name items. A single id is
    // looked up, because an editor needs an item to work on.
    if (selection_.size() >= 2)
        return Detail::several;
    if (selection_.size() == 1) {
        const QString id = *selection_.cbegin();
        for (const Asset& asset : vault()) {
            if (asset.id == id)
                return Detail::editor;
        }
    }
    return Detail::overview;
}

QString VaultTabModel::editedId() const
{
    return detail() == Detail::editor ? *selection_.cbegin() : QString();
}

int VaultTabModel::savedCount() const
{
    int count = 0;
    for (const Asset& asset : vault())
        count += asset.isBlank() ? 0 : 1;
    return count;
}

QString VaultTabModel::severalHeadline() const
{
    return QStringLiteral("%1 items selected").arg(selection_.size());
}

QString VaultTabModel::severalDeleteTitle() const
{
    return QStringLiteral("Delete %1 items…").arg(selection_.size());
}

QString VaultTabModel::deleteTitle() const
{
    if (selection_.size() == 1) {
        const QString id = *selection_.cbegin();
        for (const Asset& asset : vault()) {
            if (asset.id != id)
                continue;
            const QString title = text::trimSpacesTabs(asset.title);
            return title.isEmpty() ? QStringLiteral("Delete this item?")
                                   : QStringLiteral("Delete “%1”?").arg(title);
        }
    }
    return QStringLiteral("Delete %1 items?").arg(selection_.size());
}

QString VaultTabModel::deleteMessage()
{
    return QStringLiteral("This takes it out of your vault for good.");
}

QString VaultTabModel::addItem()
{
    // A blank item is never a search hit, so under a filter the new row would not show.
    setFilter(QString());
    Asset fresh = Asset::make();
    QList<Asset> assets = vault();
    assets.prepend(fresh);
    runner_.commitVault(assets);
    // Selected after the commit, so that the id names a stored item when listeners ask for the
    // detail. The pruning that follows spares the new item and drops a blank one left from before.
    setSelection({ fresh.id });
    return fresh.id;
}

namespace {

// Drops the blank items whose ids are not in `keeping`; commits only when one was dropped.
void dropBlanks(ActionRunner& runner, const QSet<QString>& keeping)
{
    // Takes the runner and not the model, because tabHidden's delayed call may run when the model
    // is gone.
    const QList<Asset> stored = runner.store().settings().producerAssets;
    QList<Asset> kept;
    kept.reserve(stored.size());
    for (const Asset& asset : stored) {
        if (!asset.isBlank() || keeping.contains(asset.id))
            kept << asset;
    }
    if (kept.size() != stored.size())
        runner.commitVault(kept);
}

} // namespace

void VaultTabModel::pruneBlanks(const QSet<QString>& keeping)
{
    dropBlanks(runner_, keeping);
}

VaultAssetBinding VaultTabModel::binding(const QString& id)
{
    // Both functions capture this, so a binding must not be used after the model is destroyed. The
    // id is captured by value and looked up at each call, so the item may move within the vault.
    return { [this, id] { return read(id); }, [this, id](const Asset& asset) { write(id, asset); } };
}

Asset VaultTabModel::read(const QString& id) const
{
    for (const Asset& asset : vault()) {
        if (asset.id == id)
            return asset;
    }
    // When the item has gone, its reader gets an empty one with the same id instead of a failure.
    return Asset { id, {}, {}, {}, {} };
}

void VaultTabModel::write(const QString& id, const Asset& asset)
{
    // If no stored item has the id, the loop ends without a commit, so a late edit does not bring
    // a deleted item back.
    QList<Asset> assets = vault();
    for (Asset& stored : assets) {
        if (stored.id != id)
            continue;
        // Writing back an unchanged item costs no commit and no redraw.
        if (stored == asset)
            return;
        stored = asset;
        // The editor writes on every keystroke: the file follows a moment later, off this thread.
        runner_.commitVaultEdit(assets);
        return;
    }
}

void VaultTabModel::deleteSelected()
{
    // The ids are copied because the selection is emptied before the commit; views redrawn during
    // it then find no ids of removed items. selectionChanged waits until the vault has changed.
    const QSet<QString> doomed = selection_;
    selection_.clear();
    QList<Asset> kept;
    for (const Asset& asset : vault()) {
        if (!doomed.contains(asset.id))
            kept << asset;
    }
    runner_.commitVault(kept);
    if (!doomed.isEmpty()) {
        Q_EMIT selectionChanged();
        pruneBlanks(selection_);
    }
}

void VaultTabModel::importItems(const QList<Asset>& items, bool update)
{
    const VaultMergeResult merged = vaultLogic::merge(vault(), items, update);
    // Stays without a value when the save succeeds and when there was nothing to save; only a
    // failed save adds its sentence to the status.
    std::optional<QString> saveProblem;
    if (merged.added > 0 || merged.updated > 0)
        saveProblem = runner_.commitVault(merged.assets);
    status_ = vaultCopy::outcome(merged);
    // The items are in the vault for this run only: the host must not read the outcome as saved.
    if (saveProblem)
        status_ += u' ' + saveFailureSentence(*saveProblem);
    // The commit may already have redrawn the overview with the old status, so the new one needs a
    // signal of its own. It is sent even when the text is the same as before.
    Q_EMIT statusChanged();
}

void VaultTabModel::tabHidden()
{
    // The tab is hidden as part of its window's destruction too, when nothing in that window may
    // be built or rebuilt: the selection and the store change once the hide is over, and the
    // blank item goes even when the tab went with its window.
    dispatch::main().async([self = QPointer<VaultTabModel>(this), runner = alive_] {
        // Cleared directly and not through setSelection, which would prune as well; dropBlanks
        // below does that once. The runner is checked apart from the model because either may be
        // gone by now.
        if (self && !self->selection_.isEmpty()) {
            self->selection_.clear();
            Q_EMIT self->selectionChanged();
        }
        if (runner)
            dropBlanks(*runner, {});
    });
}

} // namespace larkspan
