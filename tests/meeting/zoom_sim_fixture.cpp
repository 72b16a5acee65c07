/*
 * Reads one selectors file twice, as the words the simulated meeting shows and as the pack the
 * engines search with, and keeps the simulated desktop installed for the whole process until
 * destruction.
 */
#include "zoom_sim_fixture.h"

#include "platform/files.h"

#include <QFile>

namespace larkspan::testing {

bool ZoomSim::load(const QString& selectorsPath)
{
    desktop_ = std::make_shared<sim::SimDesktop>();
    platform::installDesktop(desktop_);
    auto words = sim::SelectorWords::load(selectorsPath, &error_);
    QFile file(selectorsPath);
    auto pack = file.open(QIODevice::ReadOnly) ? selectorPack::decode(file.readAll(), &error_) : std::nullopt;
    if (!words || !pack) {
        // ok() looks only at the error text, so a failure that left none must be given one here.
        if (error_.isEmpty())
            error_ = QStringLiteral("cannot read ") + selectorsPath;
        return false;
    }
    words_ = *words;
    pack_ = *pack;
    return true;
}

ZoomSim::ZoomSim(const QString& selectorsPath, const sim::ZoomMeetingOptions& options,
    const std::function<void(SelectorPack&)>& adjust)
{
    if (!load(selectorsPath))
        return;
    if (adjust)
        adjust(pack_);
    zoom_ = sim::ZoomMeeting::build(world(), words_, options);
}

std::unique_ptr<ZoomSim> ZoomSim::withoutZoom(const QString& selectorsPath)
{
    std::unique_ptr<ZoomSim> sim(new ZoomSim());
    sim->load(selectorsPath);
    return sim;
}

ZoomSim::~ZoomSim()
{
    platform::installDesktop(nullptr);
}

ax::Element ZoomSim::tagged(const QString& tag)
{
    const auto id = world().byTag(tag);
    return id ? element(*id) : ax::Element();
}

void ZoomSim::setFaults(const QString& tag, const std::function<void(sim::Faults&)>& change)
{
    // Starts from the faults already set for the tag, so successive calls add up instead of
    // replacing each other.
    sim::Faults faults = world().faultsFor(tag);
    change(faults);
    world().setFaults(tag, faults);
}

} // namespace larkspan::testing
