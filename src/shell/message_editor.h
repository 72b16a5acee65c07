#pragma once

#include "shell/message_editor_model.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace larkspan {

class ActionRunner;
class StoredTextEdit;

// Edits one saved message: its label and text, with the note while it is blank, the character
// count, "Test" (a dry run) and "Send now", and the link a Stream Deck key fires with "Copy".
// Every keystroke goes to its model, which writes through the binding.
class MessageEditor : public QWidget {
    Q_OBJECT

public:
    using Binding = MessageEditorModel::Binding;

    MessageEditor(Binding binding, const QString& link, ActionRunner& runner, QWidget* parent = nullptr);

    QLineEdit* labelField() const { return label_; }
    StoredTextEdit* textField() const { return text_; }
    QPushButton* testButton() const { return test_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* copyButton() const { return copy_; }
    QString link() const { return model_.link(); }
    MessageEditorModel& model() { return model_; }
    bool blankNoteShown() const;
    QString countText() const;

    // Puts the link on the person's own clipboard.
    void copyLink() { model_.copyLink(); }
    // Shows the message as stored now, where it changed under the editor (another program's
    // version of presets.json was taken in).
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyState();

    MessageEditorModel model_;
    QLineEdit* label_ = nullptr;
    StoredTextEdit* text_ = nullptr;
    QLabel* blankNote_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* test_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* copy_ = nullptr;
    bool focusedOnce_ = false;
};

} // namespace larkspan
