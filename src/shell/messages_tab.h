#pragma once

#include "shell/message_editor.h"
#include "shell/messages_tab_model.h"

#include <functional>
#include <QPointer>
#include <QWidget>

class QListWidget;
class QStackedWidget;

namespace larkspan {

class EditButton;

// The "Messages" tab: the saved messages in their order on the left (drag to reorder, + to add,
// − to delete after a confirmation), the selected one's editor on the right.
class MessagesTab : public QWidget {
    Q_OBJECT

public:
    // Asks whether to delete: title and explanation; true for "Delete". The default is a modal
    // message box.
    using Confirm = std::function<bool(QWidget* parent, const QString& title, const QString& text)>;

    explicit MessagesTab(ActionRunner& runner, QWidget* parent = nullptr);
    MessagesTab(ActionRunner& runner, Confirm confirm, QWidget* parent = nullptr);

    static bool confirmWithMessageBox(QWidget* parent, const QString& title, const QString& text);

    MessagesTabModel& model() { return model_; }
    QListWidget* list() const { return list_; }
    EditButton* addButton() const { return add_; }
    EditButton* deleteButton() const { return delete_; }
    // The editor on show; null while the pane shows the empty state or the prompt.
    MessageEditor* editor() const { return editor_; }
    // "Delete", after the confirmation.
    void requestDelete();

protected:
    void changeEvent(QEvent* event) override;

private:
    void styleList();
    void fillList();
    void showPane();

    MessagesTabModel model_;
    Confirm confirm_;
    QListWidget* list_ = nullptr;
    EditButton* add_ = nullptr;
    EditButton* delete_ = nullptr;
    QStackedWidget* pane_ = nullptr;
    QWidget* editorHolder_ = nullptr;
    QPointer<MessageEditor> editor_;
    QString editorId_;
    bool filling_ = false;
    bool styling_ = false;
};

} // namespace larkspan
