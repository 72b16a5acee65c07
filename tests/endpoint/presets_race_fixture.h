#pragma once

// Another program writing presets.json at random moments while the running application saves:
// each round, the other program adds message "A<i>" (reading the file, checking it is unchanged
// just before it writes, then renaming a new file over it or rewriting it in place) while
// POST /vault adds item "V<i>", each after a random delay. At the end every change of both sides
// must be in presets.json, or in a copy kept beside it that a WARN line of the log names.

#include <QString>
#include <QStringList>

namespace larkspan::testing {

struct PresetsRace {
    int rounds = 100;
    int maxOffsetMs = 40; // each side starts its change this long into the round, at random
    bool inPlace = false; // the other program rewrites the file in place instead of renaming over it
    int maxPauseMs = 5; // in place: how long it may pause with the file half written
    int fileKb = 0; // presets.json made this large (a long message) before the race; 0: as it comes
    int pieceKb = 0; // in place: the file written in pieces of this size; 0: in two halves
    // In place through one open file: opened once, read, then truncated and rewritten through the
    // same descriptor (as a program that edits a file it holds open), rather than opened anew.
    bool oneDescriptor = false;
    unsigned seed = 55;
};

struct RaceOutcome {
    int rounds = 0;
    // Rounds where a change of either side is in neither presets.json nor a named copy.
    int lost = 0;
    // Rounds where a change survives only in a copy a WARN line names (not in presets.json).
    int onlyInACopy = 0;
    // Vault adds the endpoint answered with an error (told, so not lost behind the host's back).
    int refused = 0;
    QStringList details; // what was lost or kept aside, round by round
    QStringList copies; // the copies the log names
};

// Runs the race against the real application (another build's, from $LARKSPAN_TEST_BIN_DIR) in
// the test's HOME; the application is started and ended within.
RaceOutcome runPresetsRace(const PresetsRace& race);

// Runs the race, prints what it saw under `how`, and expects no round lost and no vault add
// refused; the outcome is handed back for further checks.
RaceOutcome expectNothingLost(const PresetsRace& race, const char* how);

} // namespace larkspan::testing
