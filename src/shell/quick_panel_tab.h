#pragma once

#include "shell/quick_panel_tab_model.h"
#include "shell/stream_deck_section.h"
#include "ui/view_scheduler.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace larkspan {

class ElidingLabel;
class ShortcutRecorder;

// The "Quick Panel" tab of the settings window: the two application hotkeys, the panel style,
// surfacing on a producer reply, the quick-item table with its keys and order, the hotkeys the
// system refused, the radar switch and the Stream Deck section.
class QuickPanelTab : public QWidget {
    Q_OBJECT

public:
    struct Services {
        QuickPanelTabModel::Services model = QuickPanelTabModel::defaultServices();
        StreamDeckSection::Services streamDeck = StreamDeckSection::defaultServices();
        ViewScheduler scheduler = realTimeScheduler(); // the recorders' flash
    };

    explicit QuickPanelTab(ActionRunner& runner, QWidget* parent = nullptr);
    QuickPanelTab(ActionRunner& runner, Services services, QWidget* parent = nullptr);
    ~QuickPanelTab() override;

    QuickPanelTabModel& model() { return model_; }
    ShortcutRecorder* panelHotkeyRecorder() const { return panelRecorder_; }
    ShortcutRecorder* barHotkeyRecorder() const { return barRecorder_; }
    // The recorders of a table row (panel key, global shortcut); null past the end.
    ShortcutRecorder* panelKeyRecorder(int row) const;
    ShortcutRecorder* itemShortcutRecorder(int row) const;
    // The conflicts line's text, and whether the line is on show.
    QLabel* conflictsLine() const { return conflictsText_; }
    bool conflictsShown() const;
    StreamDeckSection* streamDeckSection() const { return streamDeck_; }
    // Where the desktop offers no global hotkeys, the commands shown in place of the two
    // application hotkeys' recorders.
    QLabel* panelCommand() const { return panelCommand_; }
    QLabel* barCommand() const { return barCommand_; }
    // "Click a box and press keys — …", shown only beside the two recorders it is about.
    QLabel* recorderHint() const { return recorderHint_; }
    // A row's item label.
    ElidingLabel* itemLabel(int row) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Row {
        QWidget* widget = nullptr;
        QString id;
        QCheckBox* show = nullptr;
        ElidingLabel* label = nullptr;
        ShortcutRecorder* panelKey = nullptr;
        ShortcutRecorder* global = nullptr;
        QWidget* up = nullptr;
        QWidget* down = nullptr;
    };

    QWidget* buildHotkeyRows();
    QWidget* buildTable();
    QWidget* buildRadarSection();
    ShortcutRecorder* makeRecorder(bool requireModifiers, const QString& placeholder, int width);
    Row makeRow(int index);
    void syncItems();
    void syncSettings();
    void syncConflicts();
    // Recorders where the desktop binds hotkeys for Larkspan, the commands to bind where not.
    void syncHotkeyOffer();

    QuickPanelTabModel model_;
    ViewScheduler scheduler_;
    QCheckBox* globalSwitch_ = nullptr;
    ShortcutRecorder* panelRecorder_ = nullptr;
    ShortcutRecorder* barRecorder_ = nullptr;
    QLabel* panelCommand_ = nullptr;
    QLabel* barCommand_ = nullptr;
    QLabel* recorderHint_ = nullptr;
    QComboBox* style_ = nullptr;
    QCheckBox* surface_ = nullptr;
    QCheckBox* radar_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QScrollArea* rowsScroll_ = nullptr;
    QList<Row> rows_;
    QWidget* conflictsRow_ = nullptr;
    QLabel* conflictsText_ = nullptr;
    StreamDeckSection* streamDeck_ = nullptr;
    QMetaObject::Connection conflictsWatch_; // the runner may be gone before this tab
};

} // namespace larkspan
