#pragma once

#include "engine/preset.h"

#include <optional>
#include <QList>
#include <QObject>
#include <QString>

namespace larkspan {

class ActionRunner;

// "message-" + the first n from 1 that no message's id takes, so gaps are filled again.
QString nextMessageId(const QList<Preset>& presets);
// "Delete “label”?"
QString deleteConfirmationTitle(const QString& label);

// The Messages tab's state and commands over the store's presets: the selection, adding,
// deleting, moving, and the editor's reads and writes. Every change is saved at once, except
// the editor's keystrokes: they reach the file a moment later (and at quit), a burst of them in
// one write. The hotkeys are rebuilt when a change can alter which messages have one (a delete,
// a move, a message turning blank or not blank), never for an add, a label or more text. Main
// thread only.
class MessagesTabModel : public QObject {
    Q_OBJECT

public:
    enum class Pane { editor, empty, selectPrompt };

    explicit MessagesTabModel(ActionRunner& runner, QObject* parent = nullptr);

    ActionRunner& runner() const { return runner_; }
    const QList<Preset>& presets() const;

    std::optional<QString> selection() const { return selection_; }
    void select(const std::optional<QString>& id);
    // What the right pane shows: the selected message's editor, the empty state without any
    // message, else the prompt to select one.
    Pane pane() const;

    // Appends "New message" with empty text under a fresh id, saves, selects it; answers the id.
    QString add();
    bool canDelete() const { return selection_.has_value(); }
    // The confirmation's title for the selection (an empty label when the store has none).
    QString confirmationTitle() const;
    // Removes the selected message (the selection is cleared first), saves, rebuilds.
    void deleteSelected();
    // Moves the message at `from` to index `to`, saves, rebuilds.
    void move(int from, int to);

    // The editor's binding: the stored message, or one with that id and empty fields.
    Preset read(const QString& id) const;
    // Takes an edit of that id at once and writes the file soon after (PresetStore::saveSoon);
    // dropped when the store no longer holds it.
    void write(const QString& id, const Preset& value);

Q_SIGNALS:
    void selectionChanged();
    void presetsChanged();

private:
    ActionRunner& runner_;
    std::optional<QString> selection_;
};

} // namespace larkspan
