#pragma once

#include "panels/command_bar_model.h"
#include "panels/hud_background.h"

#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace larkspan {

class BarRow;
class CommandBarEvents;

// The content of the command bar: the search field (or, with nothing to search and no producer,
// what to set up), up to six vault rows and the "Ask your producer" row, and a caption saying
// what Return will do. 560 wide; its height follows what it shows.
class CommandBarView : public HUDBackground {
    Q_OBJECT

public:
    CommandBarView(
        ActionRunner& runner, CommandBarEvents& state, CommandBarEffects effects, QWidget* parent = nullptr);

    static constexpr int width = 560;

    CommandBarModel& model() { return model_; }

    // The parts, for tests.
    QLineEdit* field() const { return field_; }
    QLabel* caption() const { return caption_; }
    QLabel* emptyText() const { return emptyText_; }
    QPushButton* openVaultButton() const { return openVault_; }
    QPushButton* setUpButton() const { return setUp_; }
    QList<BarRow*> rows() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void prepare();
    void refresh();
    void syncRows(const QList<commandBarLogic::Row>& rows);
    void restyle();
    QPushButton* defaultButton() const;

    CommandBarModel model_;
    QLabel* icon_;
    QLineEdit* field_;
    QWidget* emptyBox_;
    QLabel* emptyText_;
    QPushButton* openVault_;
    QPushButton* setUp_;
    QWidget* results_;
    QVBoxLayout* resultsLayout_;
    QList<BarRow*> rows_;
    QLabel* caption_;
    QString ordinaryStyle_;
    QString prominentStyle_;
};

} // namespace larkspan
