#pragma once

// What the Vault tab shows and does, apart from its widgets: the rows under the filter, the
// selection and what the detail pane shows for it, the delete confirmation's title, and every
// change the host makes. The tab keeps no copy of the vault: it reads the store's settings each
// time it is asked and writes every change through ActionRunner::commitVault at once (the
// editor's keystrokes through commitVaultEdit, whose file write follows a moment later).

#include "engine/asset.h"
#include "vault/vault_logic.h"

#include <functional>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

namespace larkspan {

class ActionRunner;

// One row of the list: its symbol, its title line and the optional second line.
struct VaultRow {
    QString id;
    QString symbol; // "square.dashed", "link" or "text.alignleft"
    QString title;
    QString subtitle; // empty: no second line

    friend bool operator==(const VaultRow&, const VaultRow&) = default;
};

VaultRow vaultRow(const Asset& asset);
// Whether vaultRow(asset) has a second line, without working the line out: the body holds more
// than white space.
bool vaultRowHasSubtitle(const Asset& asset);

// The item an editor works on: read it afresh, write it back whole.
struct VaultAssetBinding {
    std::function<Asset()> get;
    std::function<void(const Asset&)> set;
};

class VaultTabModel : public QObject {
    Q_OBJECT
public:
    // What the detail pane shows.
    enum class Detail {
        editor, // exactly one selected id that names an item
        overview, // nothing selected, or one id that names no item
        several, // two or more ids selected
    };

    // Rows shown while filtering, best first.
    static constexpr int filterLimit = 200;

    explicit VaultTabModel(ActionRunner& runner, QObject* parent = nullptr);

    ActionRunner& runner() const { return runner_; }
    // The vault as stored now.
    QList<Asset> vault() const;

    const QSet<QString>& selection() const { return selection_; }
    // A real change of the selection drops the blank items outside the new one.
    void setSelection(const QSet<QString>& ids);
    const QString& filter() const { return filter_; }
    void setFilter(const QString& text);
    const QString& status() const { return status_; }
    bool showImport() const { return showImport_; }
    void setShowImport(bool value);
    bool confirmingDelete() const { return confirmingDelete_; }
    void setConfirmingDelete(bool value);

    // Filtered: at most 200 search hits, best first, never a blank item. Unfiltered: the whole
    // vault in stored order, blank items included.
    QList<Asset> shown() const;
    // The same for any filter and vault; safe on any thread.
    static QList<Asset> shownFor(const QString& filter, const QList<Asset>& vault);

    Detail detail() const;
    // The one selected id while the detail pane shows the editor, else empty.
    QString editedId() const;
    // Items that are not blank.
    int savedCount() const;
    // The multi-selection pane: "3 items selected" and "Delete 3 items…".
    QString severalHeadline() const;
    QString severalDeleteTitle() const;

    QString deleteTitle() const;
    static QString deleteMessage();

    // Clears the filter, commits a new empty item ahead of the vault and selects exactly it.
    // Answers its id.
    QString addItem();
    // Drops the blank items whose ids are not in `keeping`; commits only when one was dropped.
    void pruneBlanks(const QSet<QString>& keeping);
    VaultAssetBinding binding(const QString& id);
    // The confirmation's "Delete": clears the selection, then commits the vault without the
    // ids that were selected, even when none of them names an item any more.
    void deleteSelected();
    // The import sheet's hand-back: merges, commits when something was added or refreshed, and
    // sets the status either way.
    void importItems(const QList<Asset>& items, bool update);
    // The tab went away: a moment later the selection is cleared and no blank item stays behind.
    void tabHidden();

Q_SIGNALS:
    // The stored vault changed, whoever changed it.
    void vaultChanged();
    void selectionChanged();
    void filterChanged();
    void statusChanged();
    void showImportChanged();
    void confirmingDeleteChanged();

private:
    Asset read(const QString& id) const;
    void write(const QString& id, const Asset& asset);

    ActionRunner& runner_;
    // A tab torn down after its runner (tests) has nothing left to tidy.
    QPointer<ActionRunner> alive_;
    QSet<QString> selection_;
    QString filter_;
    QString status_;
    bool showImport_ = false;
    bool confirmingDelete_ = false;
};

} // namespace larkspan
