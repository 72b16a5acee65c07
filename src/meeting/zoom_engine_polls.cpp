/*
 * Reaches polls and custom livestreaming through the More menu, which is looked for among Zoom's
 * windows and not inside the meeting window. openMoreMenu() finds or opens that menu,
 * pressMoreItem() presses an entry in it, and openPolls() and goLiveCustom() then wait for the
 * window the entry should bring up. Both bring Zoom forward before they look for anything. The
 * engine stores none of these windows, so each lookup searches the current window list again.
 */
#include "meeting/zoom_engine.h"

#include "platform/text.h"

namespace larkspan {

namespace {

const QString buttonRole = QStringLiteral("AXButton");

} // namespace

ax::Element ZoomEngine::moreMenuWindow()
{
    for (const auto& window : windows()) {
        if (wordMatch::prefix(titleOf(window), sel_.moreMenu.windowTitlePrefixes))
            return window;
    }
    return {};
}

// The button is pressed only when no menu window is found. After a wait that runs out the result
// is simply null, so callers need to test for nothing else.
ax::Element ZoomEngine::openMoreMenu()
{
    if (auto open = moreMenuWindow())
        return open;
    const ax::Element window = meetingWindow();
    if (!window)
        return {};
    const ax::Element button
        = firstElement(window, 1, sel_.depths.menuMax, [&](const QString& role, const QString& label) {
              return role == buttonRole && wordMatch::prefix(label, sel_.moreMenu.buttonPrefixes);
          });
    if (!button)
        return {};
    press(button);
    waitFor(2.5, [&] { return bool(moreMenuWindow()); });
    return moreMenuWindow();
}

// True means only that the press was accepted; the caller must still wait for what it should open.
bool ZoomEngine::pressMoreItem(const QStringList& prefixes)
{
    const ax::Element menu = openMoreMenu();
    if (!menu)
        return false;
    const ax::Element item = firstElement(menu, 1, 4, [&](const QString& role, const QString& label) {
        return role == buttonRole && wordMatch::prefix(label, prefixes);
    });
    if (!item) {
        // Pressing the menu window dismisses it, so a failed look leaves no menu behind.
        press(menu);
        return false;
    }
    return press(item);
}

bool ZoomEngine::holdsPollsMarker(const ax::Element& window)
{
    return bool(firstElement(window, 1, 7, [&](const QString& role, const QString& label) {
        return role == buttonRole && wordMatch::exact(label, sel_.moreMenu.pollsWindowMarkers);
    }));
}

ax::Element ZoomEngine::pollsWindow()
{
    for (const auto& window : windows()) {
        // The title is tested first, so the search through the window's elements runs only for
        // untitled windows.
        if (titleOf(window).isEmpty() && holdsPollsMarker(window))
            return window;
    }
    return {};
}

ax::Element ZoomEngine::submenu()
{
    for (const auto& window : windows()) {
        // The title is lower-cased but the entries are not: a window titled "Menu" matches the
        // entry "menu" and never the entry "Menu".
        if (wordMatch::exact(text::lower(titleOf(window)), sel_.moreMenu.submenuWindowTitles))
            return window;
    }
    return {};
}

EngineResult ZoomEngine::openPolls()
{
    activateZoom();
    clock().sleepFor(0.25);
    // A polls window that exists but is not on screen does not count as open; the More menu is
    // then used to bring it up.
    if (const ax::Element open = pollsWindow(); open && isOnScreen(open)) {
        ax::performAction(open, QStringLiteral("AXRaise"));
        return EngineResult::success(QStringLiteral("Polls are already open"));
    }
    if (!pressMoreItem(sel_.moreMenu.pollsItemPrefixes)) {
        return EngineResult::failure(ResultCode::notFound,
            QStringLiteral("Couldn't find Polls in Zoom's More menu — you need to be the host, with polls "
                           "turned on for this meeting"));
    }
    const bool shown = waitFor(5.0, [&] {
        for (const auto& window : windows()) {
            if (titleOf(window).isEmpty() && holdsPollsMarker(window))
                return isOnScreen(window);
        }
        return false;
    });
    if (!shown)
        return EngineResult::failure(
            ResultCode::nothingChanged, QStringLiteral("Polls window did not appear"));
    ax::performAction(pollsWindow(), QStringLiteral("AXRaise"));
    return EngineResult::success(QStringLiteral("Polls window open"));
}

EngineResult ZoomEngine::goLiveCustom()
{
    activateZoom();
    clock().sleepFor(0.25);
    const EngineResult noItem = EngineResult::failure(ResultCode::notFound,
        QStringLiteral("Couldn't find Livestream in Zoom's More menu — you need to be the host, with "
                       "livestreaming turned on"));
    const EngineResult noMenu
        = EngineResult::failure(ResultCode::nothingChanged, QStringLiteral("Livestream menu did not appear"));
    // At most two rounds. If the submenu stays away for 3 seconds the first time, Escape and a
    // short pause clear the way for a second press; a second miss ends with noMenu.
    for (int attempt = 0;; ++attempt) {
        if (!pressMoreItem(sel_.moreMenu.livestreamItemPrefixes))
            return noItem;
        if (waitFor(3.0, [&] { return bool(submenu()); }))
            break;
        if (attempt == 1)
            return noMenu;
        pressEscape();
        clock().sleepFor(0.4);
    }
    // Looked up once more because the wait yields no element and the submenu may have closed
    // since.
    const ax::Element menu = submenu();
    if (!menu)
        return noMenu;
    // The role is ignored here, so an element of whatever kind matches by its label alone.
    const ax::Element custom
        = firstElement(menu, 1, sel_.depths.menuMax, [&](const QString&, const QString& label) {
              return wordMatch::prefix(label, sel_.moreMenu.livestreamCustomPrefixes);
          });
    if (!custom) {
        // Escape is sent so that the submenu is not left open after the failed look.
        pressEscape();
        return EngineResult::failure(ResultCode::notFound,
            QStringLiteral("Custom livestreaming isn't set up for this account — turn it on in Zoom's web "
                           "settings first"));
    }
    // When the press is refused, a real click at the element's centre is tried. clickCenter()
    // reports no outcome, so the submenu's disappearance below is the evidence for both ways.
    if (ax::performAction(custom, QStringLiteral("AXPress")) != ax::Error::success)
        clickCenter(custom);
    if (waitFor(4.0, [&] { return !submenu(); }))
        return EngineResult::success(QStringLiteral("Custom livestream setup opening in your browser"));
    return EngineResult::failure(
        ResultCode::nothingChanged, QStringLiteral("Livestream option press did not register"));
}

} // namespace larkspan
