#pragma once

#include <QString>

class QMessageBox;
class QPushButton;
class QWidget;

namespace larkspan {

// A warning box that asks before something is deleted for good: "Delete" and "Cancel", with
// "Cancel" the default and holding the keyboard, so Return or Space pressed out of habit deletes
// nothing. The title is shown as written: it names what the host typed ("Say <b>hi</b>" is not
// markup).
struct DeleteConfirmation {
    QMessageBox* box = nullptr;
    QPushButton* remove = nullptr;
    QPushButton* cancel = nullptr;
};
DeleteConfirmation deleteConfirmation(QWidget* parent, const QString& title, const QString& text);

} // namespace larkspan
