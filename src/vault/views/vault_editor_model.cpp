/*
 * Works out what the editor shows from the stored item and the store's save problem, and passes
 * edits and sends on. An edit and a changed save problem both end in reload(), which computes the
 * state anew and emits stateChanged only if it differs.
 */
#include "vault/views/vault_editor_model.h"

#include "engine/preset_store.h"
#include "runner/action_runner.h"
#include "vault/vault_logic.h"

namespace larkspan {

VaultEditorState vaultEditorState(const Asset& asset, const std::optional<QString>& saveProblem)
{
    VaultEditorState state;
    state.showsPreview = !asset.isBlank();
    state.chatText = vaultLogic::chatText(asset);
    // Tied to the chat text, so the button is enabled exactly when the warning is hidden.
    state.sendEnabled = !state.chatText.isEmpty();
    if (saveProblem)
        state.saveProblem = saveFailureSentence(*saveProblem);
    return state;
}

// state_ is computed from binding_, as the parameter has been moved from by then; binding_ must
// stay declared before state_.
VaultEditorModel::VaultEditorModel(VaultAssetBinding binding, ActionRunner& runner, QObject* parent)
    : QObject(parent)
    , binding_(std::move(binding))
    , runner_(runner)
    , state_(vaultEditorState(binding_.get(), runner.store().saveProblem()))
{
    // Each keystroke's write lands a moment later: a failure shows here once it is known.
    connect(&runner_.store(), &PresetStore::saveProblemChanged, this, &VaultEditorModel::reload);
}

void VaultEditorModel::write(Field field, const QString& value)
{
    // Read afresh for each edit, so changes made to the other fields elsewhere are not overwritten
    // with older values.
    Asset asset = binding_.get();
    switch (field) {
    case Field::title:
        asset.title = value;
        break;
    case Field::body:
        asset.body = value;
        break;
    case Field::tags:
        asset.tags = value;
        break;
    case Field::note:
        asset.note = value;
        break;
    }
    binding_.set(asset);
    // The preview follows every keystroke, from the item as it now stands.
    reload();
}

void VaultEditorModel::reload()
{
    VaultEditorState next = vaultEditorState(binding_.get(), runner_.store().saveProblem());
    if (next == state_)
        return;
    state_ = std::move(next);
    Q_EMIT stateChanged();
}

void VaultEditorModel::send()
{
    runner_.sendVault(binding_.get());
}

} // namespace larkspan
