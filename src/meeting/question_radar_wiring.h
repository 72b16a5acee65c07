#pragma once

namespace larkspan {

class QuestionRadar;

// Points the radar at Zoom's open chat: each poll builds a fresh Zoom engine over the
// compatibility data as it is on disk at that moment, so a refresh takes effect at the next
// poll. Called once at start-up, before setAllowed() and sync(); the setting itself is the
// application's to hand over (QuestionRadar::setAllowed) whenever it changes.
void wireQuestionRadarToZoom(QuestionRadar& radar);

} // namespace larkspan
