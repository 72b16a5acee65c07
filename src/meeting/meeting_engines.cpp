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
    engines.meetUnreadablePages = [] { return MeetEngine(SelectorStore::load()).unreadablePagesSentence(); };
    return engines;
}

void install()
{
    platformRouter::installFactory(factory());
}

} // namespace larkspan::meetingEngines
