/*
 * Turns the commands of a list-and-editor pane into edits of the store's presets. A mutating
 * method copies the list, changes the copy, hands it back with setPresets and then asks for the
 * file to be written. The selection is held as an id, not a row, so a move leaves it on the same
 * message.
 */
#include "shell/messages_tab_model.h"

#include "engine/preset_store.h"
#include "runner/action_runner.h"

namespace larkspan {

QString nextMessageId(const QList<Preset>& presets)
{
    // The list is finite, so a free number turns up: with message-1 and message-3 taken, n = 1
    // fails and n = 2 is returned.
    for (int n = 1;; ++n) {
        const QString id = QStringLiteral("message-") + QString::number(n);
        const bool taken
            = std::any_of(presets.begin(), presets.end(), [&id](const Preset& p) { return p.id == id; });
        if (!taken)
            return id;
    }
}

QString deleteConfirmationTitle(const QString& label)
{
    return QStringLiteral("Delete “") + label + QStringLiteral("”?");
}

MessagesTabModel::MessagesTabModel(ActionRunner& runner, QObject* parent)
    : QObject(parent)
    , runner_(runner)
{
    connect(&runner_.store(), &PresetStore::presetsChanged, this, &MessagesTabModel::presetsChanged);
}

const QList<Preset>& MessagesTabModel::presets() const
{
    return runner_.store().presets();
}

void MessagesTabModel::select(const std::optional<QString>& id)
{
    if (id == selection_)
        return;
    selection_ = id;
    Q_EMIT selectionChanged();
}

MessagesTabModel::Pane MessagesTabModel::pane() const
{
    // The id is looked up afresh, since a selected id may no longer be in the store; it then
    // counts as no selection.
    if (selection_ && runner_.store().preset(*selection_))
        return Pane::editor;
    return presets().isEmpty() ? Pane::empty : Pane::selectPrompt;
}

QString MessagesTabModel::add()
{
    PresetStore& store = runner_.store();
    const QString id = nextMessageId(store.presets());
    QList<Preset> presets = store.presets();
    presets.append({ id, QStringLiteral("New message"), QString() });
    // Stored before the select below, so a listener to selectionChanged already finds the new id
    // and pane() answers editor.
    store.setPresets(presets);
    store.save();
    // Blank, so it has no shortcut yet: no rebuild.
    select(id);
    return id;
}

QString MessagesTabModel::confirmationTitle() const
{
    const auto preset = selection_ ? runner_.store().preset(*selection_) : std::nullopt;
    return deleteConfirmationTitle(preset ? preset->label : QString());
}

void MessagesTabModel::deleteSelected()
{
    if (!selection_)
        return;
    // A copy, because the select below empties selection_ while the id is still needed for the
    // removal.
    const QString id = *selection_;
    // The editor goes before the message does, so nothing writes to a removed id.
    select(std::nullopt);
    PresetStore& store = runner_.store();
    QList<Preset> presets = store.presets();
    presets.removeIf([&id](const Preset& p) { return p.id == id; });
    store.setPresets(presets);
    store.save();
    runner_.rebuildHotkeys();
}

void MessagesTabModel::move(int from, int to)
{
    PresetStore& store = runner_.store();
    QList<Preset> presets = store.presets();
    // `to` is the index the message ends up at, so size() itself is refused: in a list of three, 0
    // to 2 makes a, b, c into b, c, a.
    if (from < 0 || from >= presets.size() || to < 0 || to >= presets.size() || from == to)
        return;
    presets.move(from, to);
    store.setPresets(presets);
    store.save();
    runner_.rebuildHotkeys();
}

Preset MessagesTabModel::read(const QString& id) const
{
    if (const auto preset = runner_.store().preset(id))
        return *preset;
    return { id, QString(), QString() };
}

void MessagesTabModel::write(const QString& id, const Preset& value)
{
    PresetStore& store = runner_.store();
    QList<Preset> presets = store.presets();
    const auto it
        = std::find_if(presets.begin(), presets.end(), [&id](const Preset& p) { return p.id == id; });
    if (it == presets.end())
        return;
    // Read before the assignment overwrites the old value; the comparison below needs both.
    const bool wasBlank = it->isBlank();
    *it = value;
    store.setPresets(presets);
    // Every keystroke lands here: the menu and the panel follow at once, the file a moment later
    // (and at quit).
    store.saveSoon();
    if (value.isBlank() != wasBlank)
        runner_.rebuildHotkeys();
}

} // namespace larkspan
