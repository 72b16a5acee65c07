/*
 * Drives Zoom's windows through their accessibility elements to start sharing computer audio and
 * to stop a running share. Starting goes from the meeting window's share button to the share
 * window, then its audio tile, then its confirm button; after each press the next element is
 * waited for and looked up afresh. In both directions the outcome is read from sharingNow(), not
 * assumed from a press having been made. Once the share window has been seen open, the failure
 * exits close it.
 */
#include "meeting/zoom_engine.h"

#include "platform/text.h"

namespace larkspan {

namespace {

const QString buttonRole = QStringLiteral("AXButton");

} // namespace

ax::Element ZoomEngine::picker()
{
    for (const auto& window : windows()) {
        if (wordMatch::exact(titleOf(window), sel_.share.pickerWindowTitles))
            return window;
    }
    return {};
}

ax::Element ZoomEngine::audioTile()
{
    // Calls picker() anew each time, so a poll on this function sees a tile that appears only
    // after a tab switch.
    return firstElement(picker(), 1, sel_.depths.menuMax, [&](const QString& role, const QString& label) {
        return role == buttonRole && wordMatch::prefix(label, sel_.share.computerAudioTilePrefixes);
    });
}

ax::Element ZoomEngine::confirmButton()
{
    return firstElement(picker(), 1, 3, [&](const QString& role, const QString& label) {
        return role == buttonRole && wordMatch::prefix(label, sel_.share.confirmComputerAudioPrefixes);
    });
}

void ZoomEngine::closePicker()
{
    const ax::Element window = picker();
    if (!window)
        return;
    press(firstElement(window, 1, 3, [](const QString& role, const QString& label) {
        return role == buttonRole && label == QLatin1String("close button");
    }));
}

EngineResult ZoomEngine::shareComputerAudio()
{
    if (sharingNow())
        return EngineResult::failure(
            ResultCode::nothingChanged, QStringLiteral("Already sharing — stop the current share first"));
    const ax::Element window = meetingWindow();
    if (!window)
        return EngineResult::failure(ResultCode::notFound, QStringLiteral("Meeting window not found"));
    const ax::Element share
        = firstElement(window, 1, sel_.depths.menuMax, [&](const QString& role, const QString& label) {
              return role == buttonRole && wordMatch::exact(label, sel_.share.shareButtonLabels);
          });
    if (!share)
        return EngineResult::failure(ResultCode::notFound, QStringLiteral("Share button not found"));

    press(share);
    // The wait's result is dropped because the lookup after it decides; a window that appears
    // right at the deadline still counts.
    waitFor(3.0, [&] { return bool(picker()); });
    if (!picker())
        return EngineResult::failure(ResultCode::notFound, QStringLiteral("Zoom's share window didn't open"));

    ax::Element tile = audioTile();
    // The tile may sit on another tab. A tile in view at once costs no press, one that shows after
    // the first press ends the loop there, and three fruitless presses wait about three seconds in
    // all.
    for (int attempt = 0; !tile && attempt < 3; ++attempt) {
        const ax::Element tab = firstElement(picker(), 1, 4, [&](const QString& role, const QString& label) {
            return role == buttonRole && wordMatch::exact(label, sel_.share.tabSwitchLabels);
        });
        if (!tab)
            break;
        press(tab);
        waitFor(1.0, [&] { return bool(audioTile()); });
        tile = audioTile();
    }
    if (!tile) {
        closePicker();
        return EngineResult::failure(
            ResultCode::notFound, QStringLiteral("Couldn't find \"Computer audio\" in Zoom's share window"));
    }

    press(tile);
    waitFor(2.0, [&] { return bool(confirmButton()); });
    const ax::Element confirm = confirmButton();
    // Without a button whose label starts with one of the expected prefixes nothing is confirmed,
    // and the window is closed again.
    if (!confirm) {
        closePicker();
        return EngineResult::failure(ResultCode::notFound,
            QStringLiteral("Zoom's share window didn't offer computer audio — nothing shared"));
    }
    press(confirm);
    // A timeout here is notConfirmed rather than notFound: the press was made, but no share was
    // seen within five seconds.
    if (waitFor(5.0, [&] { return sharingNow(); }))
        return EngineResult::success(QStringLiteral("Sharing computer audio"));
    closePicker();
    return EngineResult::failure(ResultCode::notConfirmed, QStringLiteral("Share did not start"));
}

EngineResult ZoomEngine::stopShare()
{
    if (!sharingNow())
        return EngineResult::success(QStringLiteral("Nothing is being shared"));
    // Runs after each press, so the next candidate is tried only when the last one had no effect.
    // Two menu items that do nothing cost about eight seconds before the buttons are searched.
    auto stopped = [&] { return waitFor(4.0, [&] { return !sharingNow(); }); };
    for (const QString& word : sel_.share.stopShareMenuItemContains) {
        const ax::Element item = meetingMenuItem(word);
        if (!item)
            continue;
        press(item);
        if (stopped())
            return EngineResult::success(QStringLiteral("Share stopped"));
    }
    // The fallback covers every window, not just the meeting window, and presses at most one
    // matching button in each.
    for (const auto& window : windows()) {
        const ax::Element stop
            = firstElement(window, 1, sel_.depths.scanFast, [&](const QString& role, const QString& label) {
                  return role == buttonRole && wordMatch::contains(label, sel_.share.stopShareButtonContains);
              });
        if (!stop)
            continue;
        press(stop);
        if (stopped())
            return EngineResult::success(QStringLiteral("Share stopped"));
    }
    return EngineResult::failure(ResultCode::nothingChanged, QStringLiteral("Share did not stop"));
}

} // namespace larkspan
