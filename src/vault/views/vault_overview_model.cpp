/*
 * Holds the state behind the overview's buttons and switch, and writes the clipboard and the agent
 * setting. One tag records the latest copy, so at most one button reads "Copied". The agent
 * setting is not kept here but read from the store each time, so changes made elsewhere show up
 * too.
 */
#include "vault/views/vault_overview_model.h"

#include "engine/preset_store.h"
#include "platform/user_session.h"
#include "ui/desktop_offers.h"

#include <QPointer>

namespace larkspan {

VaultOverviewModel::VaultOverviewModel(PresetStore& store, ViewScheduler scheduler, QObject* parent)
    : QObject(parent)
    , store_(store)
    , scheduler_(std::move(scheduler))
{
    // Forwards every settings change, whether or not agent access is what changed. The overview
    // relies on this to refresh its shortcut text as well.
    connect(&store_, &PresetStore::settingsChanged, this, &VaultOverviewModel::agentAccessChanged);
}

QString VaultOverviewModel::savedText(int savedCount)
{
    return savedCount > 0 ? QStringLiteral("%1 saved").arg(savedCount) : QStringLiteral("Nothing saved yet");
}

// The second part starts with a comma, so it must directly follow the combination or the words
// "press it".
QString VaultOverviewModel::leadText(const QString& barCombo, bool globalHotkeys)
{
    const QString lead = QStringLiteral("Every link, answer and snippet you might want mid-meeting. ");
    const QString rest = QStringLiteral(", type a few letters, press Return — it's in the chat.");
    if (globalHotkeys)
        return lead + QStringLiteral("Press ") + barCombo + rest;
    return lead + QStringLiteral("Bind ") + desktopCommand::ask
        + QStringLiteral(" to a key in your desktop's keyboard settings, press it") + rest;
}

void VaultOverviewModel::copy(const QString& text, const QString& tag)
{
    platform::Pasteboard& pasteboard = platform::userSession().pasteboard();
    pasteboard.clearContents();
    pasteboard.setString(text);
    setCopied(tag);
    // The timer outlives nothing: a closed overview drops it.
    QPointer<VaultOverviewModel> self(this);
    // If the prompt is copied at 0 s and the request at 1 s, the first timer at 1.6 s finds
    // another tag and leaves it; the second clears it at 2.6 s.
    scheduler_(copiedFor, [self, tag] {
        if (self && self->copied_ == tag)
            self->setCopied(QString());
    });
}

void VaultOverviewModel::setCopied(const QString& tag)
{
    if (tag == copied_)
        return;
    // Set before the signal, because listeners read the button titles while it is being emitted.
    // An empty tag means nothing is marked.
    copied_ = tag;
    Q_EMIT copiedChanged();
}

QString VaultOverviewModel::promptButtonTitle() const
{
    return copied_ == promptTag ? QStringLiteral("Copied") : QStringLiteral("Copy the prompt");
}

QString VaultOverviewModel::requestButtonTitle() const
{
    return copied_ == requestTag ? QStringLiteral("Copied") : QStringLiteral("Copy");
}

bool VaultOverviewModel::agentAccess() const
{
    return store_.settings().agentAccess;
}

void VaultOverviewModel::setAgentAccess(bool on)
{
    if (on == agentAccess())
        return;
    // Changes one field in a copy of the current settings, so the others go back as they were.
    // Saving comes after the store has the new value.
    AppSettings settings = store_.settings();
    settings.agentAccess = on;
    store_.setSettings(settings);
    store_.save();
}

void VaultOverviewModel::setShowAdvanced(bool value)
{
    if (value == showAdvanced_)
        return;
    showAdvanced_ = value;
    Q_EMIT showAdvancedChanged();
}

} // namespace larkspan
