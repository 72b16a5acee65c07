#pragma once

// The vault overview's state: which text was copied in the last 1.6 s, the agent-access switch
// (the same setting the AI Producer tab shows) and the advanced section's disclosure.

#include "ui/view_scheduler.h"

#include <QObject>
#include <QString>

namespace larkspan {

class PresetStore;

class VaultOverviewModel : public QObject {
    Q_OBJECT
public:
    static inline const QString promptTag = QStringLiteral("prompt");
    static inline const QString requestTag = QStringLiteral("request");
    // How long a button reads "Copied".
    static constexpr double copiedFor = 1.6;

    VaultOverviewModel(PresetStore& store, ViewScheduler scheduler, QObject* parent = nullptr);

    // "3 saved", or "Nothing saved yet" for none.
    static QString savedText(int savedCount);
    // The header's line on using the vault mid-meeting: the ask bar's combination where the
    // desktop gives global hotkeys, the command to bind for it where not.
    static QString leadText(const QString& barCombo, bool globalHotkeys);

    // Puts the text on the person's own clipboard and marks the tag copied; 1.6 s later the mark
    // goes, unless another copy has taken it meanwhile.
    void copy(const QString& text, const QString& tag);
    const QString& copied() const { return copied_; }
    QString promptButtonTitle() const;
    QString requestButtonTitle() const;

    bool agentAccess() const;
    // Sets the setting and saves; nothing else.
    void setAgentAccess(bool on);

    bool showAdvanced() const { return showAdvanced_; }
    void setShowAdvanced(bool value);

Q_SIGNALS:
    void copiedChanged();
    // The settings changed, here or elsewhere; the switch follows.
    void agentAccessChanged();
    void showAdvancedChanged();

private:
    void setCopied(const QString& tag);

    PresetStore& store_;
    const ViewScheduler scheduler_;
    QString copied_;
    bool showAdvanced_ = false;
};

} // namespace larkspan
