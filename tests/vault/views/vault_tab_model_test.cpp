#include "platform/files.h"
#include "spin_until.h"
#include "vault/vault_search.h"
#include "vault/views/vault_editor_model.h"
#include "vault/views/vault_tab_model.h"
#include "vault_views_fixture.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

using testing::VaultHarness;

QList<Asset> sampleVault()
{
    return {
        item("p", "  Pricing page ", "https://www.example.com/pricing", "plans, cost"),
        item("blank", " ", "\n "),
        item("intro", "Intro", ""),
        item("refund", "", "We refund within 30 days, no questions asked."),
    };
}

TEST(VaultTabModel, RowsReadLikeTheItems)
{
    const struct {
        Asset asset;
        VaultRow row;
    } cases[] = {
        { item("a", " \tPricing page ", "https://www.Example.com/pricing"),
            { "a", "link", "Pricing page", "example.com" } },
        { item("b", "", "\n"), { "b", "square.dashed", "New item", "" } },
        { item("c", "", "Thanks for joining!\nSee you next week."),
            { "c", "text.alignleft", "Untitled", "Thanks for joining! See you next week." } },
        { item("d", "Intro", ""), { "d", "text.alignleft", "Intro", "" } },
        { item("e", "Gap", " \t\u00a0\n"), { "e", "text.alignleft", "Gap", "" } },
        { item("f", "Odd link", "https:// "), { "f", "link", "Odd link", "https://" } },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vaultRow(c.asset), c.row) << c.asset.id.toStdString();
        // The list lays rows out by this, without working the second line out.
        EXPECT_EQ(vaultRowHasSubtitle(c.asset), !c.row.subtitle.isEmpty()) << c.asset.id.toStdString();
    }
}

TEST(VaultTabModel, FilterOfSpacesListsTheWholeVaultAndAWordListsRankedHitsOnly)
{
    QList<Asset> vault = sampleVault();
    for (int i = 0; i < 230; ++i)
        vault << item(QStringLiteral("w%1").arg(i), QStringLiteral("Workshop recording %1").arg(i));
    VaultHarness h(vault);
    VaultTabModel model(*h.runner);

    model.setFilter(QStringLiteral(" \t  "));
    EXPECT_EQ(idsOf(model.shown()), idsOf(vault)); // stored order, the blank item included

    model.setFilter(QStringLiteral(" workshop\t"));
    const QList<Asset> rows = model.shown();
    ASSERT_EQ(rows.size(), 200);
    QStringList best;
    for (const VaultHit& hit : vaultSearch::search(QStringLiteral("workshop"), vault, 200))
        best << hit.asset.id;
    EXPECT_EQ(idsOf(rows), best);

    model.setFilter(QStringLiteral("pricing"));
    EXPECT_EQ(idsOf(model.shown()), QStringList { "p" });
    EXPECT_FALSE(idsOf(model.shown()).contains("blank"));
    EXPECT_EQ(h.commits, 0);
}

TEST(VaultTabModel, PlusClearsTheFilterCommitsAnEmptyItemFirstAndSelectsIt)
{
    VaultHarness h(sampleVault());
    VaultTabModel model(*h.runner);
    model.setSelection({ "blank" }); // the stored blank item stays while it is selected
    ASSERT_EQ(h.commits, 0);
    model.setFilter(QStringLiteral("pricing"));

    const QString id = model.addItem();
    EXPECT_EQ(model.filter(), QString());
    EXPECT_EQ(model.selection(), QSet<QString> { id });
    EXPECT_EQ(model.detail(), VaultTabModel::Detail::editor);
    EXPECT_EQ(model.editedId(), id);
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(vaultRow(model.shown().constFirst()), (VaultRow { id, "square.dashed", "New item", "" }));

    // The new item was committed first, then the selection moved off the older blank item,
    // which went with a second commit.
    EXPECT_EQ(h.commits, 2);
    EXPECT_EQ(idsOf(h.vault()), (QStringList { id, "p", "intro", "refund" }));
    EXPECT_EQ(h.savedVault(), h.vault());
}

TEST(VaultTabModel, AnEmptyItemLastsOnlyWhileSelected)
{
    VaultHarness h({ item("p", "Pricing", "https://example.com/pricing") });
    VaultTabModel model(*h.runner);

    // Moving to another row drops the still-empty item with one commit.
    const QString first = model.addItem();
    model.setSelection({ "p" });
    EXPECT_EQ(h.commits, 2);
    EXPECT_EQ(idsOf(h.vault()), QStringList { "p" });

    // A typed title keeps it.
    const QString second = model.addItem();
    Asset typed = model.binding(second).get();
    typed.title = QStringLiteral("Q&A link");
    model.binding(second).set(typed);
    model.setSelection({ "p" });
    EXPECT_EQ(h.commits, 4); // add, title
    EXPECT_EQ(idsOf(h.vault()), (QStringList { second, "p" }));

    // Leaving the tab clears the selection and drops an empty item that was selected, once the
    // hide is over.
    const QString third = model.addItem();
    h.commits = 0;
    model.tabHidden();
    EXPECT_EQ(h.commits, 0);
    h.pumpMain();
    EXPECT_TRUE(model.selection().isEmpty());
    EXPECT_EQ(h.commits, 1);
    EXPECT_EQ(idsOf(h.vault()), (QStringList { second, "p" }));
    EXPECT_EQ(h.savedVault(), h.vault());
    Q_UNUSED(first);
    Q_UNUSED(third);

    // Nothing blank to drop: no commit.
    model.tabHidden();
    h.pumpMain();
    EXPECT_EQ(h.commits, 1);
}

TEST(VaultTabModel, BindingCommitsOnlyRealChangesAndKeepsThePosition)
{
    VaultHarness h(sampleVault());
    VaultTabModel model(*h.runner);
    VaultAssetBinding binding = model.binding("intro");

    Asset intro = binding.get();
    EXPECT_EQ(intro, item("intro", "Intro", ""));
    binding.set(intro); // equal in all five fields
    EXPECT_EQ(h.commits, 0);

    intro.tags = QStringLiteral("welcome");
    binding.set(intro);
    EXPECT_EQ(h.commits, 1);
    EXPECT_EQ(h.vault().at(2), intro);
    EXPECT_EQ(idsOf(h.vault()), idsOf(sampleVault()));
    // The editor's writes reach the file a moment later; flush() is what quitting does.
    h.store->flush();
    EXPECT_EQ(h.savedVault(), h.vault());

    // An id the vault no longer has reads as an empty item and writes nothing.
    VaultAssetBinding gone = model.binding("gone");
    EXPECT_EQ(gone.get(), item("gone", ""));
    gone.set(item("gone", "Back again"));
    EXPECT_EQ(h.commits, 1);
    EXPECT_EQ(h.vault().size(), 4);
}

TEST(VaultTabModel, DeleteTitlesAndTheMultiSelectionPane)
{
    VaultHarness h(sampleVault());
    VaultTabModel model(*h.runner);
    const struct {
        QSet<QString> selection;
        const char* title;
        VaultTabModel::Detail detail;
    } cases[] = {
        { { "p" }, "Delete “Pricing page”?", VaultTabModel::Detail::editor },
        { { "refund" }, "Delete this item?", VaultTabModel::Detail::editor },
        { { "p", "intro", "refund" }, "Delete 3 items?", VaultTabModel::Detail::several },
        { { "gone" }, "Delete 1 items?", VaultTabModel::Detail::overview },
        { {}, "Delete 0 items?", VaultTabModel::Detail::overview },
    };
    for (const auto& c : cases) {
        model.setSelection(c.selection);
        EXPECT_EQ(model.deleteTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(model.detail(), c.detail) << c.title;
    }
    model.setSelection({ "p", "intro", "refund" });
    EXPECT_EQ(model.severalHeadline(), QStringLiteral("3 items selected"));
    EXPECT_EQ(model.severalDeleteTitle(), QStringLiteral("Delete 3 items…"));
    EXPECT_EQ(model.savedCount(), 3);
}

TEST(VaultTabModel, DeleteClearsTheSelectionAndAlwaysCommits)
{
    VaultHarness h(sampleVault());
    VaultTabModel model(*h.runner);
    model.setSelection({ "p", "refund" });
    const int before = h.commits; // the selection change dropped the blank item
    model.deleteSelected();
    EXPECT_TRUE(model.selection().isEmpty());
    EXPECT_EQ(h.commits, before + 1);
    EXPECT_EQ(idsOf(h.vault()), QStringList { "intro" });

    // Removed meanwhile (by an agent, say): the delete still commits, the vault unchanged.
    model.setSelection({ "gone" });
    h.commits = 0;
    model.deleteSelected();
    EXPECT_EQ(h.commits, 1);
    EXPECT_EQ(idsOf(h.vault()), QStringList { "intro" });
    EXPECT_EQ(h.savedVault(), h.vault());
}

TEST(VaultTabModel, ImportCommitsOnlyWhatItAddsOrRefreshesAndAlwaysSaysSo)
{
    VaultHarness h(sampleVault());
    VaultTabModel model(*h.runner);
    model.setSelection({ "intro" }); // blanks outside it go now, before counting
    h.commits = 0;
    int statusChanges = 0;
    QObject::connect(&model, &VaultTabModel::statusChanged, [&] { ++statusChanges; });

    model.importItems({ item("x", "Pricing", "https://example.com/pricing/") }, false);
    EXPECT_EQ(h.commits, 0);
    EXPECT_EQ(
        model.status(), QStringLiteral("Nothing new — everything in that list is already in your vault."));
    EXPECT_EQ(statusChanges, 1);

    model.importItems({ item("x", "Pricing plans", "https://example.com/pricing/"),
                          item("y", "Docs", "https://example.com/docs") },
        true);
    EXPECT_EQ(h.commits, 1);
    EXPECT_EQ(model.status(), QStringLiteral("Added 1, refreshed 1."));
    EXPECT_EQ(idsOf(h.vault()), (QStringList { "p", "intro", "refund", "y" }));
    EXPECT_EQ(h.vault().constFirst().title, QStringLiteral("Pricing plans"));
    EXPECT_EQ(model.selection(), QSet<QString> { "intro" });
}

TEST(VaultTabModel, FollowsChangesMadeElsewhere)
{
    VaultHarness h(sampleVault());
    VaultTabModel model(*h.runner);
    int redraws = 0;
    QObject::connect(&model, &VaultTabModel::vaultChanged, [&] { ++redraws; });
    model.setSelection({ "p" });
    h.runner->commitVault({ item("n", "New from an agent", "https://example.com/n") });
    EXPECT_EQ(redraws, 2); // the dropped blank item, then the agent's commit
    EXPECT_EQ(idsOf(model.shown()), QStringList { "n" });
    // The selected item is gone: the overview shows, and the editor has nothing to edit.
    EXPECT_EQ(model.detail(), VaultTabModel::Detail::overview);
    EXPECT_EQ(model.editedId(), QString());
}

// While presets.json cannot be written, an import says so beside its outcome and the item editor
// shows the same sentence (its keystrokes reach the file a moment later); once the disk takes
// writes again, the next edit's write holds the import and every edit.
TEST(VaultTabModel, ImportsAndEditsThatCannotBeSavedSaySo)
{
    VaultHarness h(sampleVault());
    VaultTabModel model(*h.runner);
    VaultEditorModel editor(model.binding("intro"), *h.runner);
    const QList<Asset> before = h.savedVault();
    const QString sentence
        = QString::fromUtf8("Couldn't save your messages and vault: No space left on device. "
                            "Your changes are kept while Larkspan runs — free some space.");

    files::failWholeWrites(QStringLiteral("No space left on device"));
    model.importItems({ item("z", "Zoom tips", "https://example.com/zoom") }, false);
    EXPECT_EQ(model.status(), QStringLiteral("Added 1. ") + sentence);
    EXPECT_EQ(editor.state().saveProblem, sentence);
    editor.write(VaultEditorModel::Field::title, QStringLiteral("Intro, revised"));
    h.store->flush();
    EXPECT_EQ(h.savedVault(), before);
    files::failWholeWrites(std::nullopt);

    editor.write(VaultEditorModel::Field::note, QStringLiteral("first thing"));
    ASSERT_TRUE(larkspan::testing::spinUntil(10, [&] { return editor.state().saveProblem.isEmpty(); }));
    EXPECT_EQ(h.savedVault(), h.vault());
    EXPECT_TRUE(idsOf(h.savedVault()).contains("z"));
}

} // namespace
} // namespace larkspan
