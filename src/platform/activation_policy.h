#pragma once

#include <memory>

namespace larkspan::platform {

// Whether the application shows in the Dock: regular while an ordinary window is open, else an
// accessory (a menu-bar application without a Dock icon).
enum class ActivationMode { regular, accessory };

class ActivationPolicy {
public:
    virtual ~ActivationPolicy() = default;
    virtual ActivationMode mode() const = 0;
    virtual void setMode(ActivationMode mode) = 0;
};

// Linux has no Dock: the mode is only remembered, so the rules that follow it stay checkable.
class RememberedActivationPolicy : public ActivationPolicy {
public:
    ActivationMode mode() const override { return mode_; }
    void setMode(ActivationMode mode) override { mode_ = mode; }

private:
    ActivationMode mode_ = ActivationMode::accessory;
};

std::shared_ptr<ActivationPolicy> makeActivationPolicy();

} // namespace larkspan::platform
