#pragma once

#include "engine/preset.h"

#include <functional>
#include <QObject>
#include <QString>

namespace larkspan {

class ActionRunner;

// The link that fires a saved message: "larkspan://send/" + the id percent-encoded as the
// Stream Deck plug-in encodes it (everything but A–Z a–z 0–9 - _ . ! ~ * ' ( ) as UTF-8 %XX),
// so an id with a space, "?", "#" or "%" still names itself. "message-2" stays as it is.
QString sendLink(const QString& id);
// "N characters" counting what a reader sees as one character (an emoji with its modifier,
// a letter with its accents) once.
QString characterCountText(const QString& text);

// What the message editor shows of its message besides the fields themselves.
struct MessageEditorState {
    bool blank = true; // the note shows; "Test" and "Send now" are off
    QString countText;

    friend bool operator==(const MessageEditorState&, const MessageEditorState&) = default;
};

MessageEditorState messageEditorState(const Preset& preset);

// The logic behind one saved message's editor. Holds no copy: every edit reads and writes
// through the binding, which saves; an edit writes only the field it changed, and the rest as
// stored.
class MessageEditorModel : public QObject {
    Q_OBJECT

public:
    struct Binding {
        std::function<Preset()> read;
        std::function<void(const Preset&)> write;
    };

    MessageEditorModel(Binding binding, const QString& link, ActionRunner& runner, QObject* parent = nullptr);

    Preset preset() const { return binding_.read(); }
    QString link() const { return link_; }
    const MessageEditorState& state() const { return state_; }

    void setLabel(const QString& label);
    void setText(const QString& text);
    // "Test": finds the meeting and the chat box, then stops.
    void test();
    void send();
    // Puts the link on the person's own clipboard.
    void copyLink();
    // Computes the state again from the message as stored.
    void refresh();

Q_SIGNALS:
    void stateChanged();

private:
    Binding binding_;
    QString link_;
    ActionRunner& runner_;
    MessageEditorState state_;
};

} // namespace larkspan
