#pragma once

#include "platform/activation_policy.h"

#include <QList>

namespace larkspan::platform {

// Keeps every change asked for, in order, for tests.
class RecordingActivationPolicy : public ActivationPolicy {
public:
    ActivationMode mode() const override { return mode_; }
    void setMode(ActivationMode mode) override
    {
        changes << mode;
        mode_ = mode;
    }

    QList<ActivationMode> changes;

private:
    ActivationMode mode_ = ActivationMode::accessory;
};

} // namespace larkspan::platform
