#pragma once

#include "engine/asset.h"
#include "vault/views/vault_tab_model.h"

#include <optional>
#include <QObject>
#include <QString>

namespace larkspan {

class ActionRunner;

// What the item editor shows under its fields for the item as it stands: the chat preview
// (or the nothing-to-post warning) and whether "Send now" can post.
struct VaultEditorState {
    bool showsPreview = false; // a blank item shows no preview at all
    QString chatText; // what "Send now" posts; empty: the warning line shows instead
    bool sendEnabled = false;
    // What the host reads while the vault cannot be saved; empty otherwise.
    QString saveProblem;

    friend bool operator==(const VaultEditorState&, const VaultEditorState&) = default;
};

// `saveProblem`: why presets.json cannot be written now, when it cannot.
VaultEditorState vaultEditorState(
    const Asset& asset, const std::optional<QString>& saveProblem = std::nullopt);

// The logic behind the item editor. Holds no copy: each edit reads the item through the
// binding and writes it back with only that field changed, so the body stays as stored apart
// from the edit.
class VaultEditorModel : public QObject {
    Q_OBJECT

public:
    enum class Field { title, body, tags, note };

    VaultEditorModel(VaultAssetBinding binding, ActionRunner& runner, QObject* parent = nullptr);

    Asset asset() const { return binding_.get(); }
    const VaultEditorState& state() const { return state_; }

    void write(Field field, const QString& value);
    // Reads the item again (the vault changed).
    void reload();
    void send();

Q_SIGNALS:
    void stateChanged();

private:
    VaultAssetBinding binding_;
    ActionRunner& runner_;
    VaultEditorState state_;
};

} // namespace larkspan
