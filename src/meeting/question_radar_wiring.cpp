/*
 * Hands the radar three functions that capture nothing; each loads the compatibility data itself,
 * and the last two run only when the harvest found texts.
 */
#include "meeting/question_radar_wiring.h"

#include "meeting/question_radar.h"
#include "meeting/selector_store.h"
#include "meeting/zoom_engine.h"

namespace larkspan {

void wireQuestionRadarToZoom(QuestionRadar& radar)
{
    radar.setHarvest([] { return ZoomEngine(SelectorStore::load()).chatTextsIfOpen(); });
    radar.setComposerMaxDepth([] { return SelectorStore::load().depths.composerMax; });
    radar.setHeaderContains([] { return SelectorStore::load().radar.headerContains; });
}

} // namespace larkspan
