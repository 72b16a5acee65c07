// The race of presets_race_itest.cpp at a person's pace: each side starts 0–300 ms into
// a round, and the other program rewriting in place may pause up to 200 ms with the file half
// written (a save falls in that gap often). About a minute each way, so it runs with the load tests.

#include "presets_race_fixture.h"

#include <gtest/gtest.h>

using namespace larkspan::testing;

TEST(PresetsRaceAtAPersonsPace, RenameOverTwoHundredRounds)
{
    const RaceOutcome outcome = expectNothingLost(
        { .rounds = 200, .maxOffsetMs = 300, .inPlace = false, .maxPauseMs = 0, .seed = 11 },
        "rename over, 0-300 ms");
    EXPECT_EQ(outcome.onlyInACopy, 0) << outcome.details.join(u'\n').toStdString();
}

TEST(PresetsRaceAtAPersonsPace, InPlaceTwoHundredRoundsWithPausesHalfWritten)
{
    const RaceOutcome outcome = expectNothingLost(
        { .rounds = 200, .maxOffsetMs = 300, .inPlace = true, .maxPauseMs = 200, .seed = 12 },
        "in place, 0-300 ms, pauses up to 200 ms");
    // A slow writer is waited for, not set aside: its change lands in presets.json itself.
    EXPECT_EQ(outcome.onlyInACopy, 0) << outcome.details.join(u'\n').toStdString();
}

// A large file (272 KB) rewritten in place in 16 KB pieces: a write that lands in the file a save
// has just displaced is read there and merged, so nothing is lost.
TEST(PresetsRaceAtAPersonsPace, InPlaceLargeFileInPiecesTwoHundredRounds)
{
    for (const unsigned seed : { 21u, 22u, 23u }) {
        expectNothingLost({ .rounds = 200,
                              .maxOffsetMs = 300,
                              .inPlace = true,
                              .maxPauseMs = 20,
                              .fileKb = 272,
                              .pieceKb = 16,
                              .seed = seed },
            "in place, 272 KB in 16 KB pieces, 0-300 ms");
    }
}

// A program holding presets.json open: it reads it, works a moment, then truncates and rewrites it
// through the same descriptor — after a save swapped a new file in, into the one it displaced.
TEST(PresetsRaceAtAPersonsPace, InPlaceThroughOneOpenFileTwoHundredRounds)
{
    expectNothingLost({ .rounds = 200,
                          .maxOffsetMs = 300,
                          .inPlace = true,
                          .maxPauseMs = 100,
                          .fileKb = 272,
                          .pieceKb = 16,
                          .oneDescriptor = true,
                          .seed = 31 },
        "in place through one open file, 272 KB, 0-300 ms");
}
