#pragma once

#include "producer/views/rehearsal_console_model.h"

#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace larkspan {

class RoundedBox;

// The practice room: the host rehearses real asks with their producer; the replies come back as
// the same cards as in the Quick Panel, and approving one posts nothing.
class RehearsalConsole : public QWidget {
    Q_OBJECT
public:
    RehearsalConsole(ActionRunner& runner, StagingCenter& staging,
        RehearsalConsoleModel::Options options = {}, QWidget* parent = nullptr);

    RehearsalConsoleModel& model() { return model_; }
    QLineEdit* askField() const { return field_; }
    QPushButton* rehearseButton() const { return rehearse_; }
    QWidget* practiceList() const { return list_; }

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void rebuildFirstRun(const RehearsalState& v);
    void rebuildChips(const RehearsalState& v);
    void rebuildList(const RehearsalState& v);
    void fitList();
    void scrollTo(const QString& id);

    RehearsalConsoleModel model_;
    QLabel* bannerSymbol_ = nullptr;
    QLabel* bannerText_ = nullptr;
    RoundedBox* firstRun_ = nullptr;
    QVBoxLayout* checklist_ = nullptr;
    QWidget* chips_ = nullptr;
    QGridLayout* chipGrid_ = nullptr;
    QLabel* noPhrases_ = nullptr;
    QLineEdit* field_ = nullptr;
    QPushButton* rehearse_ = nullptr;
    QLabel* hint_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    // What the list and chips were last built from, so a redraw keeps cards (and their edits).
    QStringList listKey_;
    QStringList chipsKey_;
    QStringList checklistKey_;
};

} // namespace larkspan
