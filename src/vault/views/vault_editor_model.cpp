#include "vault/views/vault_editor_model.h"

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

} // namespace larkspan
