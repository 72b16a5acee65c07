#pragma once

#include "ui/view_scheduler.h"
#include "vault/views/vault_overview_model.h"

#include <functional>
#include <QScrollArea>

class QCheckBox;
class QPushButton;

namespace larkspan {

class ActionRunner;
class ClickableDisclosure;
class TintedLabel;

// The detail pane while no single item is selected: what the vault is for, how many items it
// holds, the last import's outcome, and three ways to let an AI fill it.
class VaultOverview : public QScrollArea {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onAdd;
        std::function<void()> onImport;
    };

    VaultOverview(ActionRunner& runner, int savedCount, const QString& status, Actions actions,
        ViewScheduler scheduler, QWidget* parent = nullptr);

    void setSavedCount(int savedCount);
    void setStatus(const QString& status);

    VaultOverviewModel& model() { return model_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* importButton() const { return import_; }
    QPushButton* cardImportButton() const { return cardImport_; }
    QPushButton* copyPromptButton() const { return copyPrompt_; }
    QPushButton* copyRequestButton() const { return copyRequest_; }
    QCheckBox* agentSwitch() const { return agentSwitch_; }
    ClickableDisclosure* advanced() const { return advanced_; }
    QString countText() const;
    QString statusText() const;
    bool statusShown() const;

private:
    void followModel();

    ActionRunner& runner_;
    VaultOverviewModel model_;
    Actions actions_;
    TintedLabel* lead_;
    TintedLabel* count_;
    TintedLabel* status_;
    QPushButton* add_;
    QPushButton* import_;
    QPushButton* cardImport_;
    QPushButton* copyPrompt_;
    QPushButton* copyRequest_;
    QCheckBox* agentSwitch_;
    ClickableDisclosure* advanced_;
};

} // namespace larkspan
