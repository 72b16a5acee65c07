#pragma once

#include <functional>
#include <QWidget>

class QLabel;
class QPushButton;

namespace larkspan {

// The detail pane while two or more items are selected: how many, and a button to delete them.
class VaultSelectionPane : public QWidget {
    Q_OBJECT
public:
    VaultSelectionPane(const QString& headline, const QString& deleteTitle, std::function<void()> onDelete,
        QWidget* parent = nullptr);

    void setTexts(const QString& headline, const QString& deleteTitle);
    QLabel* headline() const { return headline_; }
    QPushButton* deleteButton() const { return delete_; }

private:
    QLabel* headline_;
    QPushButton* delete_;
};

} // namespace larkspan
