#pragma once

// What the item editor shows under its fields for the item as it stands: the chat preview
// (or the nothing-to-post warning) and whether "Send now" can post.

#include "engine/asset.h"

#include <QString>

namespace larkspan {

struct VaultEditorState {
    bool showsPreview = false; // a blank item shows no preview at all
    QString chatText; // what "Send now" posts; empty: the warning line shows instead
    bool sendEnabled = false;

    friend bool operator==(const VaultEditorState&, const VaultEditorState&) = default;
};

VaultEditorState vaultEditorState(const Asset& asset);

} // namespace larkspan
