#pragma once

#include "meeting/question_radar.h"
#include "producer/staging_center.h"
#include "zoomlink/zoom_link.h"

#include <QString>

namespace larkspan {

class ActionRunner;

// The one road from the interface to the AI producer: the command bar, the Quick Panel's
// "Draft an answer", the "ask" link and the practice room all hand their asks over here.
//
// Called on the main thread with the trimmed, non-empty ask. While a setup step is unfinished
// (for a practice ask: any step but the rehearsal) the ask is refused with a failed pending row
// that names the step, and nothing else happens. Otherwise the settings are read here and the
// meeting context (is a meeting live, on which platform, which audience questions are still
// open) is gathered on a global queue, where the ask is handed to the staging center.
//
// The radar, the direct connection and the staging center must outlive the preparation; the
// application's own (the defaults) live as long as the process.
void dispatchFromUI(const QString& instruction, ActionRunner& runner, bool practice = false,
    QuestionRadar& radar = QuestionRadar::shared(), ZoomLink& zoomLink = ZoomLink::shared(),
    StagingCenter& center = StagingCenter::shared());

} // namespace larkspan
