#pragma once

#include "platform/desktop.h"
#include "platform/sim/world.h"

#include <memory>

namespace larkspan::sim {

// The simulated desktop: a World seen through the platform interfaces, with the virtual clock
// the engines wait by.
class SimDesktop : public platform::Desktop {
public:
    SimDesktop();
    ~SimDesktop() override;

    QString kind() const override { return QStringLiteral("sim"); }
    QString description() const override { return QStringLiteral("simulated meeting applications"); }
    std::shared_ptr<ax::Backend> accessibility() override;
    platform::Workspace& workspace() override;
    platform::WindowList& windowList() override;
    platform::EventPoster& events() override;
    platform::Pasteboard& pasteboard() override;
    Clock& clock() override;

    World& world() { return *world_; }
    ManualClock& manualClock() { return *clock_; }
    // The accessibility handle of a simulated element, as an engine would come to hold it.
    ax::Element element(NodeId id);

private:
    struct Parts;
    std::shared_ptr<ManualClock> clock_;
    std::shared_ptr<World> world_;
    std::unique_ptr<Parts> parts_;
};

} // namespace larkspan::sim
