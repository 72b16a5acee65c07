#include "producer/staging_center_hooks.h"

#include "producer/staging_center.h"

#include <QPointer>

namespace larkspan {

void installStagingCallbacks(StagingCenter& center, StagingCenterHooks hooks)
{
    auto shared = std::make_shared<StagingCenterHooks>(std::move(hooks));

    center.onApprove = [shared](const StagedMessage& message) {
        if (shared->sendFreeText)
            shared->sendFreeText(message.text);
    };

    center.onArrival = [shared](const StagedMessage& message) {
        // A reply that reaches us proves the round trip as well as the connection test does.
        if (shared->agentConnState && shared->markConnected && shared->agentConnState() != u"connected")
            shared->markConnected(QStringLiteral("your producer staged a real draft"));
        if (message.practice && shared->producerRehearsed && shared->markRehearsed
            && !shared->producerRehearsed())
            shared->markRehearsed();
    };

    QPointer<StagingCenter> weak(&center);
    center.onNeedsAttention = [shared, weak](bool practice) {
        // The practice room shows its own replies; nothing else needs to come forward.
        if (practice && weak && weak->rehearsalConsoleVisible)
            return;
        if (shared->surfaceOnArrival && shared->surfaceOnArrival()) {
            if (shared->surfaceQuickPanel)
                shared->surfaceQuickPanel();
            return;
        }
        if (!shared->showInfoBanner)
            return;
        // The panel's key would hide a panel that is already showing the reply: the banner points
        // at the panel instead.
        if (shared->quickPanelVisible && shared->quickPanelVisible()) {
            shared->showInfoBanner(QStringLiteral("Your producer replied — it’s in the Quick Panel"));
            return;
        }
        const QString label = shared->quickPanelShortcutLabel ? shared->quickPanelShortcutLabel() : QString();
        shared->showInfoBanner(label.isEmpty()
                ? QStringLiteral("Your producer replied — open the Quick Panel to review")
                : QStringLiteral("Your producer replied — ") + label + QStringLiteral(" to review"));
    };
}

} // namespace larkspan
