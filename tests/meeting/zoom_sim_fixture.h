#pragma once

// A simulated desktop with a Zoom meeting in it, installed as the process's desktop while it
// lives, and Zoom engines built over the same compatibility data the meeting shows its words
// from. No GoogleTest here: the benchmark uses it too.

#include "meeting/selector_pack.h"
#include "meeting/zoom_engine.h"
#include "platform/sim/selector_words.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/zoom_meeting.h"

#include <functional>
#include <memory>
#include <QString>

namespace larkspan::testing {

class ZoomSim {
public:
    // `selectorsPath`: a selectors.json both the meeting and the engine read. `adjust` may change
    // the engine's copy of the data (the meeting keeps showing the file's words).
    explicit ZoomSim(const QString& selectorsPath, const sim::ZoomMeetingOptions& options = {},
        const std::function<void(SelectorPack&)>& adjust = {});
    // A desktop with no Zoom in it.
    static std::unique_ptr<ZoomSim> withoutZoom(const QString& selectorsPath);
    ~ZoomSim();
    ZoomSim(const ZoomSim&) = delete;
    ZoomSim& operator=(const ZoomSim&) = delete;

    sim::SimDesktop& desktop() { return *desktop_; }
    std::shared_ptr<sim::SimDesktop> desktopHandle() { return desktop_; }
    sim::World& world() { return desktop_->world(); }
    ManualClock& clock() { return desktop_->manualClock(); }
    sim::ZoomMeeting& zoom() { return *zoom_; }
    bool hasZoom() const { return bool(zoom_); }
    SelectorPack& pack() { return pack_; }
    const sim::SelectorWords& words() const { return words_; }

    ZoomEngine engine() { return ZoomEngine(pack_, desktop_); }
    ax::Element element(sim::NodeId id) { return desktop_->element(id); }
    ax::Element tagged(const QString& tag);
    void setFaults(const QString& tag, const std::function<void(sim::Faults&)>& change);

    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }

private:
    ZoomSim() = default;
    bool load(const QString& selectorsPath);

    std::shared_ptr<sim::SimDesktop> desktop_;
    std::shared_ptr<sim::ZoomMeeting> zoom_;
    sim::SelectorWords words_;
    SelectorPack pack_;
    QString error_;
};

} // namespace larkspan::testing
