#include "vault/views/vault_editor_model.h"

#include "runner/action_runner.h"
#include "vault/vault_logic.h"

namespace larkspan {

VaultEditorState vaultEditorState(const Asset& asset)
{
    VaultEditorState state;
    state.showsPreview = !asset.isBlank();
    state.chatText = vaultLogic::chatText(asset);
    state.sendEnabled = !state.chatText.isEmpty();
    return state;
}

VaultEditorModel::VaultEditorModel(VaultAssetBinding binding, ActionRunner& runner, QObject* parent)
    : QObject(parent)
    , binding_(std::move(binding))
    , runner_(runner)
    , state_(vaultEditorState(binding_.get()))
{
}

void VaultEditorModel::write(Field field, const QString& value)
{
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
    VaultEditorState next = vaultEditorState(binding_.get());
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
