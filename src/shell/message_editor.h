#pragma once

#include "engine/preset.h"

#include <functional>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace larkspan {

class ActionRunner;
class StoredTextEdit;

// The link that fires a saved message: "larkspan://send/" + the id percent-encoded as the
// Stream Deck plug-in encodes it (everything but A–Z a–z 0–9 - _ . ! ~ * ' ( ) as UTF-8 %XX),
// so an id with a space, "?", "#" or "%" still names itself. "message-2" stays as it is.
QString sendLink(const QString& id);
// "N characters" counting what a reader sees as one character (an emoji with its modifier,
// a letter with its accents) once.
QString characterCountText(const QString& text);

// Edits one saved message: its label and text, with the note while it is blank, the character
// count, "Test" (a dry run) and "Send now", and the link a Stream Deck key fires with "Copy".
// Holds no copy: every keystroke reads and writes through the binding, which saves; an edit
// writes only the field it changed, and the text as stored apart from that edit.
class MessageEditor : public QWidget {
    Q_OBJECT

public:
    struct Binding {
        std::function<Preset()> read;
        std::function<void(const Preset&)> write;
    };

    MessageEditor(Binding binding, const QString& link, ActionRunner& runner, QWidget* parent = nullptr);

    QLineEdit* labelField() const { return label_; }
    StoredTextEdit* textField() const { return text_; }
    QPushButton* testButton() const { return test_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* copyButton() const { return copy_; }
    QString link() const { return link_; }
    bool blankNoteShown() const;
    QString countText() const;

    // Puts the link on the person's own clipboard.
    void copyLink();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void writeLabel();
    void writeText();
    void refresh();

    Binding binding_;
    QString link_;
    ActionRunner& runner_;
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
