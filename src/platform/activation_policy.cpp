/*
 * Builds a separate policy on each call, starting as accessory, so only holders of the same
 * pointer share a mode.
 */
#include "platform/activation_policy.h"

namespace larkspan::platform {

std::shared_ptr<ActivationPolicy> makeActivationPolicy()
{
    return std::make_shared<RememberedActivationPolicy>();
}

} // namespace larkspan::platform
