#pragma once

#include "vault/views/vault_editor_model.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QLabel;

namespace larkspan {

class ActionRunner;
class RoundedBox;
class StoredTextEdit;
class TintedLabel;

// The editor of one vault item: four fields that write the item back on every change (each only
// itself, the body as stored apart from the edit), the
// chat preview of what posting it sends, and "Send now".
class VaultEditor : public QWidget {
    Q_OBJECT
public:
    static inline const QString sendHelp = QStringLiteral("Posts this to the live meeting chat");
    static inline const QString nothingToPost
        = QStringLiteral("Nothing yet — add a link or some words to post.");

    VaultEditor(VaultAssetBinding binding, ActionRunner& runner, QWidget* parent = nullptr);

    // Reads the item again (the vault changed); fields that still show its value are left alone.
    void refresh();
    VaultEditorState state() const { return model_.state(); }
    VaultEditorModel& model() { return model_; }

    QLineEdit* titleField() const { return title_; }
    StoredTextEdit* bodyField() const { return body_; }
    QLineEdit* tagsField() const { return tags_; }
    QLineEdit* noteField() const { return note_; }
    QPushButton* sendButton() const { return send_; }
    // The preview's chat text (shown while it is not empty) and its warning line.
    QLabel* previewText() const;
    QLabel* warningLine() const;
    // Shown while the vault cannot be saved.
    QLabel* saveProblemLine() const;
    bool previewShown() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    using Field = VaultEditorModel::Field;
    void write(Field field);
    void fitBody();
    void applyState();

    VaultEditorModel model_;
    bool focusTitle_ = false;
    bool loading_ = false;
    QLineEdit* title_;
    StoredTextEdit* body_;
    QLineEdit* tags_;
    QLineEdit* note_;
    QWidget* preview_;
    RoundedBox* chatBox_;
    TintedLabel* chatText_;
    TintedLabel* warning_;
    TintedLabel* saveProblem_ = nullptr;
    QPushButton* send_;
};

} // namespace larkspan
