#include "meeting/meet_engine.h"

#include "meeting/meet_sentences.h"
#include "meeting/zoom_engine.h"
#include "platform/text.h"

#include <algorithm>

namespace larkspan {

namespace {

bool titleSaysMeet(const QString& title, const QStringList& needles)
{
    const QString lowered = text::lower(title);
    return std::any_of(needles.begin(), needles.end(),
        [&](const QString& needle) { return lowered.contains(text::lower(needle)); });
}

} // namespace

bool MeetEngine::dialogOver(const ax::Element& window)
{
    // A browser shows a page's alert, confirm or prompt as a window of its own inside the page's
    // window, and hides the page meanwhile.
    const auto inside = children(window);
    return std::any_of(inside.begin(), inside.end(),
        [](const ax::Element& e) { return ZoomEngine::roleOf(e) == QLatin1String("AXWindow"); });
}

bool MeetEngine::showsMeetTab(const ax::Element& window)
{
    return titleSaysMeet(
        ZoomEngine::stringOf(window, QStringLiteral("AXTitle")), sel_.meet.windowTitleContains);
}

bool MeetEngine::meetTabBehindAnother()
{
    return meetTabHidden(false);
}

bool MeetEngine::meetPageUnderDialog()
{
    return meetTabHidden(true);
}

// A browser window that does not show the Meet tab in its title but holds that tab: behind
// another tab, or, where the page raised an alert, under it (the window then takes the alert's
// title, or none).
bool MeetEngine::meetTabHidden(bool underDialog)
{
    const auto running = desktop_->workspace().runningApplications();
    for (const QString& bundleId : sel_.meet.browserBundleIds) {
        for (const auto& app : running) {
            if (app.bundleId != bundleId)
                continue;
            const auto appWindows = ZoomEngine::axArray(
                ax::copyAttributeValue(ax::application(app.pid), QStringLiteral("AXWindows")).value);
            for (const auto& w : appWindows) {
                // The window shows the Meet tab itself: nothing is behind.
                if (titleSaysMeet(
                        ZoomEngine::stringOf(w, QStringLiteral("AXTitle")), sel_.meet.windowTitleContains))
                    return false;
                if (dialogOver(w) != underDialog)
                    continue;
                const auto isMeetTab = [&](const ax::Element& e) {
                    return ZoomEngine::roleOf(e) == QLatin1String("AXTab")
                        && titleSaysMeet(labelOf(e), sel_.meet.windowTitleContains);
                };
                if (find(w, 1, isMeetTab, { QStringLiteral("AXTab") }, true))
                    return true;
            }
        }
    }
    return false;
}

QString MeetEngine::inTheWaySentence()
{
    if (connect()) {
        const ax::Element window = meetWindow();
        return window && !callIsLive(window) && dialogOver(window) ? meetSentences::dialogOpen : QString();
    }
    if (meetPageUnderDialog())
        return meetSentences::dialogOpen;
    return meetTabBehindAnother() ? meetSentences::tabBehind : QString();
}

} // namespace larkspan
