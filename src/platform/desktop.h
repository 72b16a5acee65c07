#pragma once

// The one bundle of the platform services that stand for "the desktop" the meeting engines
// drive: accessibility, the workspace, the window list, synthesized events, the pasteboard and
// the clock the engines wait by. One desktop is installed at start-up: the real one (the
// accessibility bus and X11) when the session offers it, else the "unavailable" desktop (trusted,
// no meeting application running); LARKSPAN_DESKTOP=sim:<scenario.json> selects the simulated one.

#include "platform/ax.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/pasteboard.h"
#include "platform/window_list.h"
#include "platform/workspace.h"

#include <memory>
#include <QString>

namespace larkspan::platform {

class Desktop {
public:
    virtual ~Desktop() = default;
    // "unavailable", "sim", "atspi".
    virtual QString kind() const = 0;
    // One line for the diagnostics: which desktop the engines drive.
    virtual QString description() const { return kind(); }
    // What the permission problem means here and how to mend it; empty: the usual sentence.
    virtual QString trustSentence() const { return {}; }
    // What a browser needs before its pages can be read here; empty when nothing.
    virtual QString browserPageAdvice() const { return {}; }
    // Why no desktop session could be reached (no display answered), and how to run Larkspan so
    // it is, as one sentence; empty when that is not why this desktop drives nothing.
    virtual QString sessionProblem() const { return {}; }
    virtual std::shared_ptr<ax::Backend> accessibility() = 0;
    virtual Workspace& workspace() = 0;
    virtual WindowList& windowList() = 0;
    virtual EventPoster& events() = 0;
    virtual Pasteboard& pasteboard() = 0;
    // The clock engines sleep and wait by: real time, or the simulation's virtual time.
    virtual Clock& clock() = 0;
};

// The installed desktop (the unavailable one until another is installed). Hold the shared
// pointer for the length of an operation; `desktop()` is the short form.
std::shared_ptr<Desktop> currentDesktop();
Desktop& desktop();
void installDesktop(std::shared_ptr<Desktop> desktop);

// The Linux desktop of this build: trusted, no meeting application running.
std::shared_ptr<Desktop> makeUnavailableDesktop();

struct DesktopChoice {
    std::shared_ptr<Desktop> desktop; // none when the choice could not be made
    QString error; // one sentence naming the file and the problem
};

// Reads a LARKSPAN_DESKTOP value: empty → the real desktop when an X11 display and the
// accessibility bus answer, else the unavailable one (whose sessionProblem() says so when no
// display answered at all); "atspi" → the real desktop whatever
// answers; "sim:<scenario.json>" → the simulated desktop that scenario describes; anything else
// is an error.
DesktopChoice chooseDesktop(const QString& setting);

// Installs the desktop LARKSPAN_DESKTOP names. On an error nothing is installed and the
// sentence says why; the program should print it and stop.
DesktopChoice installDesktopFromEnvironment();

} // namespace larkspan::platform
