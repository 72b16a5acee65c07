#include "meeting/meeting_engines.h"

#include "meeting/meet_engine.h"
#include "meeting/selector_store.h"
#include "meeting/zoom_engine.h"

namespace larkspan::meetingEngines {

platformRouter::EngineFactory factory()
{
    platformRouter::EngineFactory engines;
    engines.makeZoom = [] { return std::make_shared<ZoomEngine>(SelectorStore::load()); };
    engines.makeMeet = [] { return std::make_shared<MeetEngine>(SelectorStore::load()); };
    engines.meetDiagnose = [] { return MeetEngine(SelectorStore::load()).diagnose(); };
    // Why Meet is not seen: pages closed to other programs, or something in the way of the call.
    engines.meetUnreadablePages = [] {
        MeetEngine meet(SelectorStore::load());
        const QString closed = meet.unreadablePagesSentence();
        return closed.isEmpty() ? meet.inTheWaySentence() : closed;
    };
    return engines;
}

void install()
{
    platformRouter::installFactory(factory());
}

} // namespace larkspan::meetingEngines
