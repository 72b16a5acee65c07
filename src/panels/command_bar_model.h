#pragma once

#include "producer/producer_readiness.h"
#include "ui/settings_tab_tag.h"
#include "vault/vault_search.h"

#include <functional>
#include <optional>
#include <QList>
#include <QObject>
#include <QString>

namespace larkspan {

class ActionRunner;

// What the command bar shows and does, without a widget: the search over the vault as the host
// types, the highlighted row, what Return does, and the texts around them.
namespace commandBarLogic {

inline constexpr int resultLimit = 6;

// Placeholder of the search field.
QString placeholder(int vaultCount, bool ready);

// Shown instead of the field while the vault is empty and the producer is not ready.
struct EmptyState {
    QString text;
    bool offersSetup = false; // "Open Vault" plus the default "Set up AI Producer"; else only "Open Vault"

    friend bool operator==(const EmptyState&, const EmptyState&) = default;
};
std::optional<EmptyState> emptyState(int vaultCount, const ProducerReadiness& readiness, bool agentAccess);

// The producer row shows while the producer is ready and the text holds more than white space.
bool showsProducerRow(bool ready, const QString& text);
int rowCount(int hits, bool showsProducerRow);

// The highlighted row after a search: the first hit when it is a sure match, else the producer
// row when it shows, else none (−1).
int selectionAfterSearch(const QList<VaultHit>& hits, bool ready, const QString& query);
int moveUp(int selection, int rowCount);
int moveDown(int selection, int rowCount);

struct Row {
    QString id; // the item's id; empty for the producer row
    QString icon;
    QString title;
    QString subtitle;
    QString hint;
    bool selected = false;

    bool isProducer() const { return id.isEmpty(); }
    friend bool operator==(const Row&, const Row&) = default;
};
// One row per hit, then the producer row when it shows.
QList<Row> rows(const QList<VaultHit>& hits, int selection, bool showsProducerRow, const QString& text);

struct CaptionInputs {
    int vaultCount = 0;
    ProducerReadiness readiness;
    bool agentAccess = false;
    QString text;
    int hits = 0;
    int selection = -1;
    QString barCombo; // the command-bar hotkey's label
    // The desktop gives Larkspan global hotkeys: only then does the caption name the combination.
    bool globalHotkeys = true;
};
// One line under the results that always says what Return will do.
QString caption(const CaptionInputs& input);

} // namespace commandBarLogic

// What the bar does beyond its own state; the application's own unless a test replaces them.
struct CommandBarEffects {
    std::function<void()> hideBar; // hides the bar and counts a dismissal
    std::function<void(const QString& message)> showFailure;
    std::function<void(SettingsTabTag tab)> openSettings; // the settings window on that tab
    std::function<void(const QString& instruction)> ask; // an ask to the producer

    // CommandBar::hide, the failure banner, the settings window and dispatchFromUI.
    static CommandBarEffects application(ActionRunner& runner);
};

// The command bar's state and commands. Main thread only.
class CommandBarModel : public QObject {
    Q_OBJECT

public:
    CommandBarModel(ActionRunner& runner, CommandBarEffects effects, QObject* parent = nullptr);

    const QString& text() const { return text_; }
    const VaultIndex& index() const { return index_; }
    const QList<VaultHit>& hits() const { return hits_; }
    int selection() const { return selection_; }
    const QString& searchedFor() const { return searchedFor_; }

    bool ready() const;
    bool agentAccess() const;
    bool showsProducerRow() const;
    int rowCount() const;
    QString placeholder() const;
    std::optional<commandBarLogic::EmptyState> emptyState() const;
    QList<commandBarLogic::Row> rows() const;
    QString caption() const;

    // A new opening: the index is built afresh from the stored vault, then everything cleared.
    void prepare();
    void clear();
    // What the host typed. The view searches after every change; the results may lag behind
    // the text until it does.
    void setText(const QString& text);
    void search();
    // A keystroke in the field: the new text searched at once, with one change for both.
    void type(const QString& text);
    // Return in the field.
    void submit();
    void up();
    void down();
    // Posts the hit's item as stored now; an item removed or changed meanwhile is not posted.
    void send(const VaultHit& hit);
    void sendRow(const QString& id);
    void askProducer();
    void openSettings(SettingsTabTag tab);

Q_SIGNALS:
    void changed();

private:
    ProducerReadiness readiness() const;

    ActionRunner& runner_;
    CommandBarEffects effects_;
    QString text_;
    VaultIndex index_;
    QList<VaultHit> hits_;
    int selection_ = -1;
    QString searchedFor_;
};

} // namespace larkspan
