#pragma once

// The application object of a program that may drive the real desktop. Where an X11 display
// answers (and no simulated desktop is asked for) it is a graphical one on xcb, so the session's
// clipboard is really ours: a browser can paste what an engine put there. Elsewhere a plain
// core application.

#include <functional>
#include <memory>
#include <QCoreApplication>

namespace larkspan::platform {

std::unique_ptr<QCoreApplication> makeApplicationObject(int& argc, char** argv);

// Before the graphical application object is made: on a Wayland session that also has XWayland,
// our own windows go through XWayland (xcb), so panels keep their anchors and shapes; the
// desktop's portals still carry hotkeys and typed keys. Leaves a platform chosen by whoever
// started us alone.
void chooseWindowPlatform();

// Whether this start has a display to put windows on (DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM set). Asked once, before the application object is made; hasGraphicalSession()
// answers from then on.
bool hasDisplay();

// Whether this process reached a display: its application object is a graphical one. Windows,
// the tray, fonts, the screen and the clipboard exist only then, so every path that also runs
// without a display (the endpoint's, a staged reply's, the command line's) asks this before it
// touches one of them.
bool hasGraphicalSession();

// Runs `work` and answers its result. With a graphical application object the work runs on a
// thread of its own while this (the main) thread serves the event loop, which is what answers
// other programs' requests for the clipboard; otherwise it runs right here.
int runServingEvents(const std::function<int()>& work);

} // namespace larkspan::platform
