#pragma once

#include "engine/engine_result.h"
#include "engine/host_action.h"

#include <QList>
#include <QString>

namespace larkspan {

// What every meeting engine offers. The calls are synchronous and may block for seconds while
// they poll the meeting application, so the application never makes them on its main thread.
class MeetingPlatform {
public:
    virtual ~MeetingPlatform() = default;
    // The route name: compared with a platform preference, appended after "@" to log ids.
    virtual QString id() const = 0;
    // The word used in every sentence about the platform.
    virtual QString displayName() const = 0;
    virtual bool isAvailable() = 0;
    virtual QList<HostAction> supportedActions() const = 0;
    virtual EngineResult send(const QString& text, const QString& recipient, bool dryRun) = 0;
    virtual EngineResult perform(HostAction action) = 0;
    virtual bool stealsFocusOnSend() const = 0;
};

} // namespace larkspan
