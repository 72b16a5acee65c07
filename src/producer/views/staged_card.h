#pragma once

#include "producer/views/producer_card_models.h"

#include <functional>
#include <optional>
#include <QWidget>

class QLabel;
class QPushButton;
class QShortcut;

namespace larkspan {

class DraftText;
class PanelEditing;
class StoredTextEdit;

// One draft from the producer: its words (a tap, or Return on them, edits them before sending), an approve
// button, the host's menu slot and Dismiss. The newest card answers Return (approve) and Ctrl+Backspace
// (dismiss) while no text field has the keyboard: there those keys are the field's (send the
// ask, a new line, delete a word). The card talks to nothing but its callbacks and the panel's shared edit
// flag.
class StagedCard : public QWidget {
    Q_OBJECT
public:
    using OnApprove = std::function<void(const std::optional<QString>& editedText)>;

    StagedCard(StagedMessage m, QString approveTitle, std::optional<QString> approveCaption, bool isNewest,
        OnApprove onApprove, std::function<void()> onDismiss, QWidget* extraMenu = nullptr,
        PanelEditing* editState = nullptr, QWidget* parent = nullptr);

    const StagedMessage& message() const { return editor_.message(); }
    StagedCardEditor& editor() { return editor_; }
    bool isNewest() const { return isNewest_; }
    // A host that redraws the same message keeps the card (and its edit mode).
    void setIsNewest(bool newest);
    void setApproveTitle(const QString& title);

    QPushButton* approveButton() const { return approve_; }
    QPushButton* dismissButton() const { return dismiss_; }
    DraftText* draftText() const { return text_; }
    StoredTextEdit* textEditor() const { return edit_; }
    QLabel* keptNote() const { return keptNote_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    void updateKeys();
    void approve();
    void dismiss();

    StagedCardEditor editor_;
    QString approveTitle_;
    bool isNewest_ = false;
    OnApprove onApprove_;
    std::function<void()> onDismiss_;
    DraftText* text_ = nullptr;
    StoredTextEdit* edit_ = nullptr;
    QLabel* keptNote_ = nullptr; // says where the host's words are once the reply left
    QWidget* extraMenu_ = nullptr;
    QPushButton* approve_ = nullptr;
    QPushButton* dismiss_ = nullptr;
    QShortcut* returnKey_ = nullptr;
    QShortcut* enterKey_ = nullptr;
    QShortcut* dismissKey_ = nullptr;
};

} // namespace larkspan
