#pragma once

// A window a display test maps on its own X server belongs to the window manager only once the
// manager has taken it on. Until then the manager ignores a request to activate it, and a key typed
// "into" it goes nowhere: a test that maps a window and activates it at once fails whenever the
// manager is a moment slower than the test.

#include <xcb/xcb.h>

namespace larkspan::testing {

// Whether the window is viewable and the window manager has set its WM_STATE to Normal, which a
// manager does once it has framed and shown the window.
bool isManaged(xcb_connection_t* connection, xcb_window_t window);
// The same, asked on a connection of the test's own to its display (a Qt window's winId()).
bool isManaged(xcb_window_t window);

// Waits until the window is managed; false when it still is not after `ms` (a fault, not a pace).
bool waitUntilManaged(xcb_connection_t* connection, xcb_window_t window, int ms = 10000);

// Asks the window manager to make the window the active one the way a pager does: the person's
// own choice, which no focus-stealing rule holds back (as it may hold back Qt's own request).
void askToActivate(xcb_connection_t* connection, xcb_window_t window);
// The same, on the test's own connection.
void askToActivate(xcb_window_t window);

// Gives the window the keyboard the way a pager does, through the window manager once it manages
// the window; true once the window holds the input focus.
bool giveKeyboard(xcb_connection_t* connection, xcb_window_t window, int ms = 10000);

} // namespace larkspan::testing
