// Another program writes presets.json at random moments while the running application saves:
// nothing either side wrote is lost without a word. A few hundred rounds, a few seconds each way;
// the heavier variant at a person's pace runs with the load tests (tests/endpoint/load).

#include "presets_race_fixture.h"

#include <gtest/gtest.h>

using namespace larkspan::testing;

TEST(PresetsRace, AnotherProgramRenamingNewFilesOverItLosesNothing)
{
    expectNothingLost(
        { .rounds = 150, .maxOffsetMs = 40, .inPlace = false, .maxPauseMs = 0, .seed = 1 }, "rename over");
}

TEST(PresetsRace, AnotherProgramRewritingItInPlaceLosesNothing)
{
    expectNothingLost(
        { .rounds = 150, .maxOffsetMs = 40, .inPlace = true, .maxPauseMs = 20, .seed = 2 }, "in place");
}
