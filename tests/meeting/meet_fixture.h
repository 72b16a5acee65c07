#pragma once

#include "meeting/meet_engine.h"
#include "meeting/selector_pack.h"
#include "platform/sim/meet_call.h"
#include "platform/sim/sim_desktop.h"

#include <memory>
#include <ostream>
#include <QString>

namespace larkspan {
inline void PrintTo(const EngineResult& r, std::ostream* os)
{
    *os << "{ok " << r.ok << ", code " << r.code << ", \"" << r.message.toStdString() << "\"}";
}
} // namespace larkspan

namespace larkspan::testing {

// A simulated desktop with a Google Meet call in a browser, and the host's notes application in
// front with its own text box focused: keys that reach the wrong application land there.
class MeetFixture {
public:
    explicit MeetFixture(const sim::MeetCallOptions& options = {}, bool withNotes = true);
    ~MeetFixture();

    sim::World& world() { return desktop_->world(); }
    ManualClock& clock() { return desktop_->manualClock(); }
    const SelectorPack& pack() const { return pack_; }
    const sim::SelectorWords& words() const { return words_; }
    sim::MeetCall& call() { return *call_; }
    MeetEngine engine() { return MeetEngine(pack_, {}, &clock()); }

    sim::ProcessId notes() const { return notes_; }
    QString notesText();
    std::optional<sim::ProcessId> front() { return world().frontProcess(); }
    // The element with this tag in the world, or 0.
    sim::NodeId tagged(const QString& tag);

private:
    std::shared_ptr<sim::SimDesktop> desktop_;
    sim::SelectorWords words_;
    SelectorPack pack_;
    std::shared_ptr<sim::MeetCall> call_;
    sim::ProcessId notes_ = 0;
    sim::NodeId notesBox_ = 0;
};

// The compatibility data the simulated applications are built from.
SelectorPack simSelectorPack();

} // namespace larkspan::testing
