/*
 * Writes a plain-text report of how far the detection of a call gets, and tells when running
 * browsers show no page. The report follows the order of detection: connect() sets browser_ and
 * appEl_, windows() and meetWindow() read through appEl_, and the searches for buttons, chat box
 * and chat toggle need the window found there. Without a window the report ends early. The check
 * for pages asks the browser processes directly, so it works whether or not connect() attached to
 * one.
 */
#include "meeting/meet_engine.h"

#include "meeting/meet_sentences.h"
#include "meeting/zoom_engine.h"
#include "platform/text.h"

#include <algorithm>

namespace larkspan {

namespace {

constexpr int windowTitleLength = 70;
constexpr int meetTitleLength = 60;
constexpr int inCallButtonsShown = 8;

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// The labels, as shown, of the first buttons under the window whose label holds a marker.
QStringList MeetEngine::inCallButtonLabels(const ax::Element& window)
{
    QStringList labels;
    std::function<void(const ax::Element&, int)> walk = [&](const ax::Element& in, int depth) {
        // With a maxDepth of 2, the window's children and grandchildren are read and nothing
        // deeper, the same limit as in find().
        if (depth > sel_.meet.maxDepth)
            return;
        for (const auto& child : children(in)) {
            // The return leaves one level of the walk; each level above meets this check at its
            // next child, so the whole walk ends once eight labels are held.
            if (labels.size() >= inCallButtonsShown)
                return;
            if (ZoomEngine::roleOf(child) == QLatin1String("AXButton")) {
                const QString label = labelOf(child);
                if (!label.isEmpty() && labelContains(child, sel_.meet.inCallMarkers))
                    labels.append(label);
            }
            walk(child, depth + 1);
        }
    };
    walk(window, 1);
    return labels;
}

// On a desktop where browsers publish their pages only when started so: whether a supported
// browser runs and none of its windows shows a page.
bool MeetEngine::browserShowsNoPage(const QList<platform::RunningApplication>& running)
{
    if (desktop_->browserPageAdvice().isEmpty())
        return false;
    auto isPage = [](const ax::Element& e) { return ZoomEngine::roleOf(e) == u"AXWebArea"; };
    bool browserSeen = false;
    for (const auto& app : running) {
        if (!sel_.meet.browserBundleIds.contains(app.bundleId))
            continue;
        // Set before the windows are read: a browser with no window at all counts as showing no
        // page, while one page in any supported browser makes the answer false.
        browserSeen = true;
        const auto appWindows = ZoomEngine::axArray(
            ax::copyAttributeValue(ax::application(app.pid), QStringLiteral("AXWindows")).value);
        for (const auto& w : appWindows) {
            if (find(w, 1, isPage, { QStringLiteral("AXWebArea") }, true))
                return false;
        }
    }
    return browserSeen;
}

QString MeetEngine::unreadablePagesSentence()
{
    if (!browserShowsNoPage(desktop_->workspace().runningApplications()))
        return {};
    return QStringLiteral("A browser is running, but it shows Larkspan none of its pages: ")
        + desktop_->browserPageAdvice() + u'.';
}

QString MeetEngine::diagnose()
{
    QStringList lines;
    // On macOS an untrusted process gets errors from accessibility calls, so a false here explains
    // empty results further down.
    lines << QStringLiteral("AX trusted: ") + yesNo(ax::isProcessTrusted());

    const auto running = desktop_->workspace().runningApplications();
    QStringList present;
    for (const QString& bundleId : sel_.meet.browserBundleIds) {
        if (std::any_of(running.begin(), running.end(),
                [&](const platform::RunningApplication& a) { return a.bundleId == bundleId; }))
            present << bundleId;
    }
    lines << QStringLiteral("browsers running: ")
            + (present.isEmpty() ? QStringLiteral("none") : present.join(QStringLiteral(", ")));

    const bool connected = connect();
    lines << QStringLiteral("connect(): ") + yesNo(connected) + QStringLiteral(" (attached: ")
            + (browser_ ? browser_->bundleId : QStringLiteral("-")) + QStringLiteral(")");

    // Without a Meet window the first supported browser's windows still show what it has open.
    if (!connected) {
        for (const QString& bundleId : sel_.meet.browserBundleIds) {
            const auto app = std::find_if(running.begin(), running.end(),
                [&](const platform::RunningApplication& a) { return a.bundleId == bundleId; });
            if (app != running.end()) {
                // windows() reads through appEl_, so it is lent this browser for one call.
                appEl_ = ax::application(app->pid);
                break;
            }
        }
    }
    const auto seen = windows();
    // Back to the state a failed connect() leaves, with neither browser_ nor appEl_ set;
    // meetWindow() below then finds nothing and the report takes its early exit.
    if (!connected)
        appEl_ = {};
    lines << QStringLiteral("windows seen: ") + QString::number(seen.size());
    for (const auto& w : seen)
        lines << QStringLiteral("   [")
                + text::graphemePrefix(ZoomEngine::stringOf(w, QStringLiteral("AXTitle")), windowTitleLength)
                + QStringLiteral("]");
    lines << QStringLiteral("title needles: ") + sel_.meet.windowTitleContains.join(QStringLiteral(" | "));

    auto pageAdvice = [&] {
        if (browserShowsNoPage(running))
            lines << QStringLiteral("page contents: none — ") + desktop_->browserPageAdvice();
    };

    // Looked up again even after a successful connect(), since the window may have closed or
    // changed its title meanwhile.
    const ax::Element window = meetWindow();
    if (!window) {
        lines << QStringLiteral("meetWindow(): none matched");
        if (meetTabBehindAnother())
            lines << QStringLiteral("in the way: ") + meetSentences::tabBehind;
        pageAdvice();
        return lines.join(QLatin1Char('\n'));
    }
    lines << QStringLiteral("meetWindow(): [")
            + text::graphemePrefix(ZoomEngine::stringOf(window, QStringLiteral("AXTitle")), meetTitleLength)
            + QStringLiteral("]");
    lines << QStringLiteral("inCall markers: ") + sel_.meet.inCallMarkers.join(QStringLiteral(" | "));
    const QStringList buttons = inCallButtonLabels(window);
    lines << QStringLiteral("in-call buttons found: ")
            + (buttons.isEmpty() ? QStringLiteral("NONE") : buttons.join(QStringLiteral(", ")));
    if (buttons.isEmpty())
        pageAdvice();
    if (dialogOver(window))
        lines << QStringLiteral("in the way: ") + meetSentences::dialogOpen;
    lines << QStringLiteral("callIsLive(): ") + yesNo(callIsLive(window));
    lines << QStringLiteral("composer: ")
            + (composer(window) ? QStringLiteral("found") : QStringLiteral("not found (chat panel closed?)"));
    lines << QStringLiteral("chat toggle: ")
            + (chatToggle(window) ? QStringLiteral("found") : QStringLiteral("not found"));
    // Kept last because it connects anew, may wait up to 1.5 s and marks the browser as warm on
    // success. It can differ from callIsLive() above, which looks once: a marker that appears
    // after half a second gives false there and true here.
    lines << QStringLiteral("isAvailable(): ") + yesNo(isAvailable());
    return lines.join(QLatin1Char('\n'));
}

} // namespace larkspan
