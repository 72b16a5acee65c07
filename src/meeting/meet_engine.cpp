#include "meeting/meet_engine.h"

#include "meeting/zoom_engine.h"
#include "platform/ax_search.h"
#include "platform/events.h"
#include "platform/text.h"

#include <algorithm>
#include <mutex>
#include <QTextBoundaryFinder>

namespace larkspan {

namespace {

// How long an application may take to answer one accessibility call.
constexpr double messagingTimeout = 5.0;
constexpr double afterManualAccessibility = 0.25;
constexpr double inCallWait = 1.5;
constexpr double pollInterval = 0.12;
constexpr double afterKeyEvent = 0.035;
constexpr double afterTypedCharacter = 0.012;
constexpr double afterClickHalf = 0.07;
constexpr double clickMargin = 5.0;
// A page moves an element it scrolls into view within this.
constexpr double scrollWait = 1.0;

const QString axButton = QStringLiteral("AXButton");

std::mutex warmedMutex;
QSet<ax::ProcessId>& warmedSet()
{
    static QSet<ax::ProcessId> set;
    return set;
}

void warm(ax::ProcessId pid)
{
    std::lock_guard lock(warmedMutex);
    warmedSet().insert(pid);
}

bool isWarm(ax::ProcessId pid)
{
    std::lock_guard lock(warmedMutex);
    return warmedSet().contains(pid);
}

// "contains" for Meet: both sides lower-cased.
bool containsAny(const QString& text, const QStringList& entries)
{
    const QString lowered = text::lower(text);
    for (const QString& entry : entries) {
        if (lowered.contains(text::lower(entry)))
            return true;
    }
    return false;
}

} // namespace

MeetEngine::MeetEngine(SelectorPack selectors, std::shared_ptr<platform::Desktop> desktop, Clock* clock)
    : desktop_(desktop ? std::move(desktop) : platform::currentDesktop())
    , clock_(clock ? clock : &desktop_->clock())
    , sel_(std::move(selectors))
{
}

QSet<ax::ProcessId> MeetEngine::warmedBrowsers()
{
    std::lock_guard lock(warmedMutex);
    return warmedSet();
}

void MeetEngine::resetWarmedBrowsersForTests()
{
    std::lock_guard lock(warmedMutex);
    warmedSet().clear();
}

// --- attaching

bool MeetEngine::connect()
{
    const auto running = desktop_->workspace().runningApplications();
    for (const QString& bundleId : sel_.meet.browserBundleIds) {
        const auto app = std::find_if(running.begin(), running.end(),
            [&](const platform::RunningApplication& a) { return a.bundleId == bundleId; });
        if (app == running.end())
            continue;
        const ax::Element element = ax::application(app->pid);
        ax::setMessagingTimeout(element, messagingTimeout);
        // Chromium-based browsers publish their page contents only when asked to.
        ax::setAttributeValue(element, QStringLiteral("AXManualAccessibility"), ax::Value(true));
        clock_->sleepFor(afterManualAccessibility);
        browser_ = *app;
        appEl_ = element;
        if (meetWindow())
            return true;
    }
    browser_.reset();
    appEl_ = {};
    return false;
}

std::vector<ax::Element> MeetEngine::windows()
{
    if (!appEl_)
        return {};
    return ZoomEngine::axArray(ax::copyAttributeValue(appEl_, QStringLiteral("AXWindows")).value);
}

ax::Element MeetEngine::meetWindow()
{
    for (const auto& w : windows()) {
        if (containsAny(ZoomEngine::stringOf(w, QStringLiteral("AXTitle")), sel_.meet.windowTitleContains))
            return w;
    }
    return {};
}

// --- searching

std::vector<ax::Element> MeetEngine::children(const ax::Element& element)
{
    return ZoomEngine::childrenOf(element);
}

QString MeetEngine::labelOf(const ax::Element& element)
{
    return ZoomEngine::labelOf(element);
}

bool MeetEngine::labelContains(const ax::Element& element, const QStringList& entries) const
{
    return containsAny(labelOf(element), entries);
}

ax::Element MeetEngine::find(const ax::Element& in, int depth,
    const std::function<bool(const ax::Element&)>& match, const QStringList& roles, bool anyOrder)
{
    if (depth > sel_.meet.maxDepth)
        return {};
    // Where the browser can find the elements of those roles itself, only they are looked at, in
    // the walk's order (or newest first, when any match will do), and the walk's limits are
    // checked for the one that matches: the same element as the walk, without reading a long
    // chat's every message.
    if (auto* search = roles.isEmpty() ? nullptr : ax::searchOf(in)) {
        if (auto candidates = search->descendantsWithRole(in.id(), roles)) {
            if (anyOrder)
                std::reverse(candidates->begin(), candidates->end());
            for (const auto& candidate : *candidates) {
                if (match(candidate)
                    && search->reachableWithin(candidate.id(), in.id(), sel_.meet.maxDepth - depth + 1))
                    return candidate;
            }
            return {};
        }
    }
    for (const auto& child : children(in)) {
        if (match(child))
            return child;
        if (auto found = find(child, depth + 1, match, {}))
            return found;
    }
    return {};
}

bool MeetEngine::callIsLive(const ax::Element& window)
{
    auto isMarker = [&](const ax::Element& e) {
        return ZoomEngine::roleOf(e) == axButton && labelContains(e, sel_.meet.inCallMarkers);
    };
    return !find(window, 1, isMarker, { axButton }, true).isNull();
}

ax::Element MeetEngine::composer(const ax::Element& window)
{
    const QString area = QStringLiteral("AXTextArea");
    const QString field = QStringLiteral("AXTextField");
    return find(window, 1,
        [&](const ax::Element& e) {
            const QString role = ZoomEngine::roleOf(e);
            return (role == area || role == field) && labelContains(e, sel_.meet.composerLabels);
        },
        { area, field });
}

ax::Element MeetEngine::chatToggle(const ax::Element& window)
{
    return find(window, 1,
        [&](const ax::Element& e) {
            return ZoomEngine::roleOf(e) == axButton && labelContains(e, sel_.meet.chatToggleLabels);
        },
        { axButton });
}

bool MeetEngine::transcriptContains(const QString& text, const ax::Element& window)
{
    // The browser may show a line break of the message as a space (Chromium does): runs of
    // white space count as one space on both sides.
    const QString wanted = text.simplified();
    const QString staticText = QStringLiteral("AXStaticText");
    auto holdsText = [&](const ax::Element& e) {
        return ZoomEngine::roleOf(e) == staticText
            && ZoomEngine::stringOf(e, QStringLiteral("AXValue")).simplified().contains(wanted);
    };
    return !find(window, 1, holdsText, { staticText }, true).isNull();
}

QStringList MeetEngine::transcriptTexts(const ax::Element& window)
{
    const QString staticText = QStringLiteral("AXStaticText");
    QStringList texts;
    auto valueOf = [](const ax::Element& e) { return ZoomEngine::stringOf(e, QStringLiteral("AXValue")); };
    if (auto* search = ax::searchOf(window)) {
        if (auto found = search->descendantsWithRole(window.id(), { staticText })) {
            for (const auto& e : *found)
                texts << valueOf(e);
            return texts;
        }
    }
    find(window, 1, [&](const ax::Element& e) {
        if (ZoomEngine::roleOf(e) == staticText)
            texts << valueOf(e);
        return false;
    });
    return texts;
}

ax::Element MeetEngine::messageList(const ax::Element& window)
{
    const QString group = QStringLiteral("AXGroup");
    const QString list = QStringLiteral("AXList");
    return find(window, 1,
        [&](const ax::Element& e) {
            const QString role = ZoomEngine::roleOf(e);
            return (role == group || role == list) && labelContains(e, sel_.meet.messageListLabels);
        },
        { group, list });
}

meetPosts::ChatNode MeetEngine::chatNode(const ax::Element& element, int depth)
{
    using Kind = meetPosts::ChatNode::Kind;
    meetPosts::ChatNode node;
    node.kind = Kind::block;
    if (depth <= 0)
        return node;
    for (const auto& child : children(element)) {
        const QString role = ZoomEngine::roleOf(child);
        if (role == axButton)
            continue;
        if (role == QLatin1String("AXStaticText")) {
            node.children << meetPosts::ChatNode { Kind::text,
                ZoomEngine::stringOf(child, QStringLiteral("AXValue")), {} };
            continue;
        }
        meetPosts::ChatNode inner = chatNode(child, depth - 1);
        if (role != QLatin1String("AXGroup") && role != QLatin1String("AXList"))
            inner.kind = Kind::other;
        node.children << std::move(inner);
    }
    return node;
}

meetPosts::ChatReading MeetEngine::readChat(const ax::Element& window, const ax::Element& list)
{
    meetPosts::ChatReading reading;
    if (!list) {
        reading.texts = transcriptTexts(window);
        return reading;
    }
    const meetPosts::ChatNode node = chatNode(list, int(sel_.meet.maxDepth));
    reading.fromList = true;
    reading.posts = meetPosts::postsIn(node);
    reading.texts = meetPosts::blockTexts(node);
    return reading;
}

// --- availability

bool MeetEngine::liveOrWait(const ax::Element& window, bool useWarmed)
{
    if (callIsLive(window))
        return true;
    if (useWarmed && browser_ && isWarm(browser_->pid))
        return false;
    return waitUntil(*clock_, inCallWait, pollInterval, [&] { return callIsLive(window); });
}

bool MeetEngine::isAvailable()
{
    if (!connect())
        return false;
    const ax::Element window = meetWindow();
    if (!window)
        return false;
    if (!liveOrWait(window, true))
        return false;
    warm(browser_->pid);
    return true;
}

EngineResult MeetEngine::perform(HostAction action)
{
    return EngineResult::failure(ResultCode::notFound,
        hostAction::displayName(action) + QStringLiteral(" works in Zoom only, for now"));
}

// --- frames, clicks and keys

std::optional<QRectF> MeetEngine::frameOf(const ax::Element& element)
{
    const auto position = ax::copyAttributeValue(element, QStringLiteral("AXPosition")).value.point();
    const auto size = ax::copyAttributeValue(element, QStringLiteral("AXSize")).value.size();
    if (!position || !size)
        return std::nullopt;
    return QRectF(*position, *size);
}

bool MeetEngine::safeClick(const ax::Element& element, const ax::Element& window, bool focusing)
{
    auto& events = desktop_->events();
    if (events.pressesByAction()) {
        // What the press does is what the caller waits for next (the box's focus, the panel).
        const ax::Error done = focusing
            ? ax::setAttributeValue(element, QStringLiteral("AXFocused"), ax::Value(true))
            : ax::performAction(element, QStringLiteral("AXPress"));
        return done == ax::Error::success;
    }
    const auto bounds = frameOf(window);
    if (!bounds)
        return false;
    const QRectF clickable = bounds->adjusted(-clickMargin, -clickMargin, clickMargin, clickMargin);
    std::optional<QRectF> frame;
    auto centreShown = [&] {
        frame = frameOf(element);
        return frame && clickable.contains(frame->center());
    };
    // A click lands on whatever is on screen there: outside the call's window it could press
    // something in another application. An element the page has scrolled out of its window (a
    // chat that grew below its box) is brought into view first, as a person would scroll to it.
    if (!centreShown()
        && (ax::performAction(element, QStringLiteral("AXScrollToVisible")) != ax::Error::success
            || !waitUntil(*clock_, scrollWait, pollInterval, centreShown)))
        return false;
    const QPointF centre = frame->center();
    // The desktop refuses a click that would land on another window; then nothing was pressed.
    if (!events.postMouse(platform::MouseEvent::leftDown, centre))
        return false;
    clock_->sleepFor(afterClickHalf);
    events.postMouse(platform::MouseEvent::leftUp, centre);
    clock_->sleepFor(afterClickHalf);
    return true;
}

bool MeetEngine::pressKey(quint16 key, bool command, bool shift)
{
    // Press and release go together: a modifier held across a pause would meet the host's own
    // typing (Ctrl+N, Ctrl+W in the browser). The desktop refuses a key when the call's window no
    // longer holds the focus.
    auto& events = desktop_->events();
    if (!events.postChord(key, { command, shift }))
        return false;
    // Where the send waits for what each key does, a pause after it only keeps the keyboard
    // from the host longer.
    if (!events.modifiersMeetPersonsKeys())
        clock_->sleepFor(afterKeyEvent);
    return true;
}

bool MeetEngine::typeText(const QString& text, const std::function<bool()>& keepGoing)
{
    auto& events = desktop_->events();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        if (end < 0 || end <= start)
            end = text.size();
        const QString character = text.mid(start, end - start);
        start = end;
        if (keepGoing && !keepGoing())
            return false;
        if (character == QLatin1String("\n")) {
            if (!pressKey(platform::keys::returnKey, false, true))
                return false;
            continue;
        }
        if (!events.postKey(platform::keys::a, true, {}, character))
            return false;
        events.postKey(platform::keys::a, false, {}, character);
        if (!events.modifiersMeetPersonsKeys())
            clock_->sleepFor(afterTypedCharacter);
    }
    return true;
}

} // namespace larkspan
