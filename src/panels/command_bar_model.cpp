/*
 * Works out what the command bar shows and does from the typed text, a search index of the vault
 * and the stored settings. The functions in commandBarLogic hold no state: they turn plain values
 * into texts, rows and the next selection, and the model passes its fields to them on each read.
 * prepare() fills the index, type() searches it, and submit() acts on the highlighted row. Rows
 * count from 0 with the hits first, so a selection equal to the number of hits means the producer
 * row, and −1 means none.
 */
#include "panels/command_bar_model.h"

#include "engine/preset_store.h"
#include "engine/shortcut_keys.h"
#include "panels/command_bar.h"
#include "panels/failure_hud.h"
#include "panels/interface_links.h"
#include "platform/text.h"
#include "producer/dispatch_from_ui.h"
#include "runner/action_runner.h"
#include "ui/desktop_offers.h"
#include "vault/vault_logic.h"

#include <algorithm>

namespace larkspan {

namespace commandBarLogic {

namespace {

QString askKey()
{
    return shortcutModifier::keyName(ShortcutModifier::command) + QStringLiteral("+Return");
}

} // namespace

QString placeholder(int vaultCount, bool ready)
{
    if (vaultCount > 0)
        return ready ? QStringLiteral("Search your vault, or ask your producer…")
                     : QStringLiteral("Search your vault…");
    return QStringLiteral("Ask your producer…");
}

// Nothing is returned as soon as there is something to search or a producer to ask, because then
// the field itself is of use. Without agent access the setup button is held back and only the
// empty vault is named.
std::optional<EmptyState> emptyState(int vaultCount, const ProducerReadiness& readiness, bool agentAccess)
{
    if (vaultCount > 0 || readiness.ready())
        return std::nullopt;
    if (!agentAccess)
        return EmptyState { QStringLiteral("Your vault is empty"), false };
    const auto next = readiness.next();
    return EmptyState { next ? next->title : QStringLiteral("Your AI producer isn't set up yet."), true };
}

bool showsProducerRow(bool ready, const QString& text)
{
    return ready && !text::trimWhitespace(text).isEmpty();
}

int rowCount(int hits, bool showsProducerRow)
{
    return hits + (showsProducerRow ? 1 : 0);
}

int selectionAfterSearch(const QList<VaultHit>& hits, bool ready, const QString& query)
{
    if (!hits.isEmpty() && hits.first().strong)
        return 0;
    // The producer row sits right after the hits, so three unsure hits select row 3. The query
    // must arrive trimmed, as search() passes it: a query of blanks would select a row that
    // showsProducerRow() hides.
    if (ready && !query.isEmpty())
        return static_cast<int>(hits.size());
    return -1;
}

int moveUp(int selection, int rowCount)
{
    return rowCount >= 1 && selection > 0 ? selection - 1 : selection;
}

// From −1 the first step lands on row 0, and the last row holds: with three rows the selection
// goes −1, 0, 1, 2, 2.
int moveDown(int selection, int rowCount)
{
    return rowCount >= 1 ? std::min(selection + 1, rowCount - 1) : selection;
}

QList<Row> rows(const QList<VaultHit>& hits, int selection, bool showsProducerRow, const QString& text)
{
    QList<Row> list;
    for (int i = 0; i < hits.size(); ++i) {
        const Asset& item = hits[i].asset;
        QString title = text::trimSpacesTabs(item.title);
        if (title.isEmpty())
            title = vaultLogic::chatText(item);
        const bool selected = selection == i;
        list.append({ item.id, item.isLink() ? QStringLiteral("link") : QStringLiteral("text.alignleft"),
            title, vaultLogic::subtitle(item), selected ? QStringLiteral("Return") : QString(), selected });
    }
    if (showsProducerRow) {
        const bool selected = selection == hits.size();
        // The empty id is what Row::isProducer() tests. While this row is not highlighted, the
        // hint names the key that asks directly, because plain Return would not reach it.
        list.append({ QString(), QStringLiteral("person.wave.2"), QStringLiteral("Ask your producer"),
            text::trimWhitespace(text), selected ? QStringLiteral("Return") : askKey(), selected });
    }
    return list;
}

QString caption(const CaptionInputs& in)
{
    const bool ready = in.readiness.ready();
    const QString q = text::trimWhitespace(in.text);
    const bool vaultEmpty = in.vaultCount == 0;
    if (vaultEmpty && !ready) {
        if (in.agentAccess) {
            const auto next = in.readiness.next();
            // With two of three steps done this reads "2 of 3 done · ", followed by the next
            // step's detail, or by nothing when there is no next step.
            return QString::number(in.readiness.doneCount()) + QStringLiteral(" of ")
                + QString::number(in.readiness.steps.size()) + QStringLiteral(" done · ")
                + (next ? next->detail : QString());
        }
        return QStringLiteral("Save your links and answers once — then ")
            + (in.globalHotkeys ? in.barCombo : QStringLiteral("this bar"))
            + QStringLiteral(" finds them as you type.");
    }
    if (!q.isEmpty()) {
        if (in.selection >= 0 && in.selection < in.hits) {
            const QString posts = QStringLiteral("Return posts it to the chat · ↑↓ to choose");
            return ready ? posts + QStringLiteral(" · ") + askKey() + QStringLiteral(" asks your producer")
                         : posts;
        }
        // With no hits the producer row is row 0, so 0 == 0 leads to the second text. With hits
        // the first text also names ↑, which moves from the producer row to the last hit.
        if (showsProducerRow(ready, q) && in.selection == in.hits) {
            return in.hits > 0
                ? QStringLiteral(
                    "No sure match in your vault · Return asks your producer · ↑ to pick one instead")
                : QStringLiteral(
                    "Not in your vault · Return asks your producer · the reply comes back as a draft");
        }
        return in.hits > 0 ? QStringLiteral("No sure match — press ↓ to pick one")
                           : QStringLiteral("Nothing in your vault matches — add it in Settings → Vault");
    }
    // The producer is ready here, because an empty vault without one has already returned at the
    // top.
    if (vaultEmpty)
        return QStringLiteral("Return sends · the reply comes back as a draft to approve · Esc closes");
    if (ready)
        return QStringLiteral(
            "Type a few letters of anything in your vault, or ask your producer · Esc closes");
    return QStringLiteral("Type a few letters of anything in your vault · Esc closes");
}

} // namespace commandBarLogic

CommandBarEffects CommandBarEffects::application(ActionRunner& runner)
{
    // The lambdas that use the runner hold it by reference, so it must outlive every copy of these
    // effects.
    CommandBarEffects e;
    e.hideBar = [] { CommandBar::hide(); };
    e.showFailure = [](const QString& message) { FailureHUD::shared().show(message); };
    e.openSettings = [&runner](SettingsTabTag tab) { interfaceLinks::openSettings(tab, runner); };
    e.ask = [&runner](const QString& instruction) { dispatchFromUI(instruction, runner, false); };
    return e;
}

CommandBarModel::CommandBarModel(ActionRunner& runner, CommandBarEffects effects, QObject* parent)
    : QObject(parent)
    , runner_(runner)
    , effects_(std::move(effects))
{
}

ProducerReadiness CommandBarModel::readiness() const
{
    return producerReadiness(runner_.store().settings());
}

bool CommandBarModel::ready() const
{
    return readiness().ready();
}

bool CommandBarModel::agentAccess() const
{
    return runner_.store().settings().agentAccess;
}

bool CommandBarModel::showsProducerRow() const
{
    return commandBarLogic::showsProducerRow(ready(), text_);
}

int CommandBarModel::rowCount() const
{
    return commandBarLogic::rowCount(static_cast<int>(hits_.size()), showsProducerRow());
}

QString CommandBarModel::placeholder() const
{
    return commandBarLogic::placeholder(index_.count(), ready());
}

std::optional<commandBarLogic::EmptyState> CommandBarModel::emptyState() const
{
    return commandBarLogic::emptyState(index_.count(), readiness(), agentAccess());
}

QList<commandBarLogic::Row> CommandBarModel::rows() const
{
    return commandBarLogic::rows(hits_, selection_, showsProducerRow(), text_);
}

QString CommandBarModel::caption() const
{
    return commandBarLogic::caption(
        { index_.count(), readiness(), agentAccess(), text_, static_cast<int>(hits_.size()), selection_,
            runner_.barComboText(), DesktopOffers::of(runner_).globalHotkeys });
}

void CommandBarModel::prepare()
{
    // The index is a snapshot: vault edits made after this do not reach search() until the next
    // prepare(), which is why send() looks the item up in the store again.
    index_ = VaultIndex(runner_.store().settings().producerAssets);
    clear();
}

// The index survives. changed() is sent even when there was nothing to clear, and the refresh
// after prepare() depends on that.
void CommandBarModel::clear()
{
    text_.clear();
    hits_.clear();
    searchedFor_.clear();
    selection_ = -1;
    Q_EMIT changed();
}

void CommandBarModel::setText(const QString& text)
{
    if (text == text_)
        return;
    // searchedFor_ is left alone, which is how submit() later sees that the hits belong to an
    // older text.
    text_ = text;
    Q_EMIT changed();
}

void CommandBarModel::search()
{
    const QString q = text::trimWhitespace(text_);
    hits_ = q.isEmpty() ? QList<VaultHit>() : index_.search(q, commandBarLogic::resultLimit);
    // Kept trimmed, as submit() compares it with trimmed text: a space typed after "abc" does not
    // make the results count as stale.
    searchedFor_ = q;
    selection_ = commandBarLogic::selectionAfterSearch(hits_, ready(), q);
    Q_EMIT changed();
}

void CommandBarModel::type(const QString& text)
{
    text_ = text;
    search();
}

void CommandBarModel::submit()
{
    const QString q = text::trimWhitespace(text_);
    if (q.isEmpty())
        return;
    if (searchedFor_ != q) {
        // The results are behind the text: show them, and let the next Return act on them.
        search();
        return;
    }
    if (selection_ >= 0 && selection_ < hits_.size()) {
        send(hits_[selection_]);
        return;
    }
    // Asked again because the producer may have stopped being ready since the search chose this
    // row.
    if (showsProducerRow() && selection_ == hits_.size())
        askProducer();
}

void CommandBarModel::up()
{
    const int next = commandBarLogic::moveUp(selection_, rowCount());
    if (next != selection_) {
        selection_ = next;
        Q_EMIT changed();
    }
}

void CommandBarModel::down()
{
    const int next = commandBarLogic::moveDown(selection_, rowCount());
    if (next != selection_) {
        selection_ = next;
        Q_EMIT changed();
    }
}

void CommandBarModel::send(const VaultHit& hit)
{
    const QList<Asset> vault = runner_.store().settings().producerAssets;
    const auto stored
        = std::find_if(vault.begin(), vault.end(), [&](const Asset& a) { return a.id == hit.asset.id; });
    // Hiding clears the bar: everything needed afterwards is a copy.
    const std::optional<Asset> item = stored == vault.end() ? std::nullopt : std::optional<Asset>(*stored);
    // Taken from the hit as it was indexed, to be compared with the stored item below. If the
    // index holds "A" and the store now holds "B" under the same id, nothing is posted.
    const QString chosenText = vaultLogic::chatText(hit.asset);
    effects_.hideBar();
    if (!item) {
        effects_.showFailure(QStringLiteral("That item is no longer in your vault — nothing sent"));
        return;
    }
    if (vaultLogic::chatText(*item) != chosenText) {
        effects_.showFailure(
            QStringLiteral("That item just changed — nothing sent. Open the bar and pick it again."));
        return;
    }
    runner_.sendVault(*item);
}

void CommandBarModel::sendRow(const QString& id)
{
    for (const VaultHit& hit : hits_) {
        if (hit.asset.id == id) {
            // A copy, because hiding clears hits_ while send() still holds its argument by
            // reference.
            send(VaultHit(hit));
            return;
        }
    }
}

void CommandBarModel::askProducer()
{
    // Row clicks, the monitored key and submit() all lead here, and the key can arrive with no
    // producer row showing, so both conditions are tested here. The text is copied before hiding,
    // which clears it.
    const QString q = text::trimWhitespace(text_);
    if (!ready() || q.isEmpty())
        return;
    effects_.hideBar();
    effects_.ask(q);
}

void CommandBarModel::openSettings(SettingsTabTag tab)
{
    effects_.hideBar();
    effects_.openSettings(tab);
}

} // namespace larkspan
