#pragma once

#include "engine/meeting_platform.h"
#include "engine/platform_preference.h"

#include <functional>
#include <memory>
#include <optional>
#include <QList>
#include <QString>

namespace larkspan {

// Picks the meeting engine that can serve a request right now, and is the only place that
// words why none can. It keeps nothing between calls: every call builds fresh engines over
// freshly loaded compatibility data, so callers on different queues may resolve at once.
namespace platformRouter {

using EnginePtr = std::shared_ptr<MeetingPlatform>;

// How the engines are built. Each maker loads the compatibility data afresh and builds a new
// engine over it; an empty maker (or one answering null) stands for an engine this build does
// not have, which is then simply never available.
struct EngineFactory {
    std::function<EnginePtr()> makeZoom;
    std::function<EnginePtr()> makeMeet;
    // The Google Meet engine's step-by-step detection report, for the command line.
    std::function<QString()> meetDiagnose;
    // Why Google Meet cannot be seen even though a browser runs (its pages are closed to other
    // programs), as one sentence; empty when that is not the case.
    std::function<QString()> meetUnreadablePages;
    // Whether this process may drive other applications; the installed desktop when empty.
    std::function<bool()> isTrusted;
};

// Installed at start-up (tests install fakes). Until one is installed, no engine is built.
void installFactory(EngineFactory factory);
void resetForTests();
EngineFactory factory();

// "Larkspan needs accessibility access — fix it from Larkspan's Home tab (tray icon → Settings)"
QString permissionSentence();
QString noMeetingSentence(); // "No active meeting detected in Zoom or Google Meet"

// Fresh engines in the router's fixed order: Zoom first, Google Meet second (those built).
QList<EnginePtr> all();

// None when the process is trusted for accessibility; otherwise the permission sentence.
std::optional<QString> permissionProblem();

struct Resolution {
    EnginePtr platform; // null when no engine is usable
    // The engine's display name, or why none is usable: one sentence, and a second line when a
    // browser runs whose pages cannot be read (the first line stays the sentence it always is).
    QString reason;
};

Resolution resolve(PlatformPreference preference);

// What the status line, the endpoint's "/status" and the command line say about the meeting.
struct MeetingStatus {
    bool live = false;
    QString platform; // the engine's display name; empty when nothing is live
    QString detail; // "meeting detected", or why no meeting is usable
    // One line: "<engine> meeting detected", or the reason.
    QString sentence() const;
};

// Reads the meeting applications. `directZoomLive`, when given, is asked first (unless the
// preference is Google Meet): a meeting the direct Zoom connection sees counts as a live Zoom
// meeting whatever the Zoom application shows.
MeetingStatus meetingStatus(PlatformPreference preference, const std::function<bool()>& directZoomLive = {});

// meetingStatus(preference).sentence().
QString status(PlatformPreference preference);

// The Google Meet detection report; a line saying it is missing when this build has no engine.
QString meetDiagnose();

} // namespace platformRouter
} // namespace larkspan
