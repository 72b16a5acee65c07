#include "meeting/meet_engine.h"

#include "meeting/zoom_engine.h"
#include "platform/events.h"
#include "platform/pasteboard.h"
#include "platform/text.h"

namespace larkspan {

namespace {

constexpr double pollInterval = 0.12;
constexpr double afterActivate = 0.5;
constexpr double composerWait = 5.0;
constexpr double afterFocusingBox = 0.3;
constexpr double betweenSelectAllAndDelete = 0.1;
constexpr double betweenSelectAllAndDeleteOnFailure = 0.08;
constexpr double beforePaste = 0.2;
constexpr double placedWait = 2.0;
constexpr double beforeTyping = 0.15;
constexpr double clearedWait = 4.0;
constexpr int transcriptProbeLength = 40;

const QString couldNotFocus = QStringLiteral("Could not focus the Meet chat box");

// The host's pasteboard, lent to the engine for one paste. Everything on it is kept and put
// back, but only while it still holds the engine's text: whatever the host copies meanwhile wins.
class PasteboardLoan {
public:
    explicit PasteboardLoan(platform::Pasteboard& pasteboard)
        : pasteboard_(pasteboard)
    {
    }
    ~PasteboardLoan() { giveBack(); }

    void put(const QString& text)
    {
        if (!lent_) {
            kept_ = pasteboard_.snapshot();
            lent_ = true;
        }
        pasteboard_.clearContents();
        pasteboard_.setString(text);
        placed_ = text;
    }

    void giveBack()
    {
        if (!std::exchange(lent_, false))
            return;
        if (pasteboard_.string() == placed_)
            pasteboard_.restore(kept_);
    }

private:
    platform::Pasteboard& pasteboard_;
    platform::PasteboardSnapshot kept_;
    QString placed_;
    bool lent_ = false;
};

} // namespace

QString MeetEngine::composerText(const ax::Element& box)
{
    return ZoomEngine::stringOf(box, QStringLiteral("AXValue"));
}

bool MeetEngine::boxFocused(const ax::Element& box)
{
    return ax::copyAttributeValue(box, QStringLiteral("AXFocused")).value.boolean() == true;
}

bool MeetEngine::browserInFront()
{
    const auto front = desktop_->workspace().frontmostApplication();
    return front && browser_ && front->pid == browser_->pid;
}

void MeetEngine::giveFocusBack(const std::optional<platform::RunningApplication>& front)
{
    if (front && browser_ && front->pid != browser_->pid)
        desktop_->workspace().activate(front->pid);
}

EngineResult MeetEngine::send(const QString& text, const QString& recipient, bool dryRun)
{
    Q_UNUSED(recipient); // Meet's chat always goes to everyone.
    if (!dryRun && text::trimWhitespace(text).isEmpty())
        return EngineResult::failure(
            ResultCode::nothingChanged, QStringLiteral("Refusing to send an empty message"));

    const ax::Element window = connect() ? meetWindow() : ax::Element();
    if (!window)
        return EngineResult::failure(ResultCode::noMeeting,
            QStringLiteral("No Google Meet tab is open and active in a supported browser"));
    // A browser that was in a call before may have left it: no shortcut here.
    if (!liveOrWait(window, false))
        return EngineResult::failure(
            ResultCode::noMeeting, QStringLiteral("That Google Meet tab isn't in a call right now"));

    auto& workspace = desktop_->workspace();
    const auto front = workspace.frontmostApplication();
    ax::performAction(window, QStringLiteral("AXRaise"));
    workspace.activate(browser_->pid);
    clock_->sleepFor(afterActivate);

    auto fail = [&](ResultCode code, const QString& message) {
        giveFocusBack(front);
        return EngineResult::failure(code, message);
    };

    ax::Element box = composer(window);
    if (!box) {
        const ax::Element toggle = chatToggle(window);
        if (!toggle)
            return fail(ResultCode::notFound,
                QStringLiteral("Couldn't find Meet's chat button — make sure you've joined the call"));
        if (!safeClick(toggle, window))
            return fail(ResultCode::notFound, QStringLiteral("Could not click Meet's chat button"));
        waitUntil(*clock_, composerWait, pollInterval, [&] { return !composer(window).isNull(); });
        box = composer(window);
        if (!box)
            return fail(ResultCode::notFound, QStringLiteral("Meet chat composer not found"));
    }

    if (dryRun) {
        giveFocusBack(front);
        return EngineResult::success(QStringLiteral(
            "Test passed — found your Meet call and its chat (Meet chat always goes to everyone)"));
    }

    if (!safeClick(box, window, true))
        return fail(ResultCode::sendFailed, couldNotFocus);
    clock_->sleepFor(afterFocusingBox);

    // Keys go to whatever application is in front. If the browser lost the front (the
    // activation did not take, or the host clicked elsewhere), the next key would erase or type
    // into that application: the front is checked before every key, and the send stops there.
    PasteboardLoan loan(desktop_->pasteboard());
    auto stopped = [&] {
        loan.giveBack();
        return fail(ResultCode::sendFailed, couldNotFocus);
    };
    auto key = [&](quint16 virtualKey, bool command = false) {
        return browserInFront() && pressKey(virtualKey, command);
    };
    // Select-all and delete erase whatever holds the focus: they go only into the chat box the
    // engine clicked, never into a field the focus moved to meanwhile.
    auto clearBox = [&](double pause) {
        if (!boxFocused(box) || !key(platform::keys::a, true))
            return false;
        clock_->sleepFor(pause);
        return key(platform::keys::deleteKey);
    };

    if (!clearBox(betweenSelectAllAndDelete))
        return stopped();
    clock_->sleepFor(beforePaste);

    const QString wanted = ZoomEngine::normalize(text);
    auto placed = [&] { return ZoomEngine::normalize(composerText(box)) == wanted; };

    if (!browserInFront())
        return stopped();
    loan.put(text);
    if (!key(platform::keys::v, true))
        return stopped();
    bool isPlaced = waitUntil(*clock_, placedWait, pollInterval, placed);

    // A key the desktop refuses, or a browser no longer in front, stops the send at once. A chat
    // box that lost the focus to another field of the page only ends the placing: nothing more is
    // typed, and nothing is selected or erased where the engine did not type.
    if (!isPlaced && boxFocused(box)) {
        if (!clearBox(betweenSelectAllAndDelete))
            return stopped();
        clock_->sleepFor(beforeTyping);
        if (typeText(text, [&] { return browserInFront() && boxFocused(box); }))
            isPlaced = waitUntil(*clock_, placedWait, pollInterval, placed);
        else if (!browserInFront() || boxFocused(box))
            return stopped();
    }
    loan.giveBack();

    if (!isPlaced) {
        if (!browserInFront() || (boxFocused(box) && !clearBox(betweenSelectAllAndDeleteOnFailure)))
            return stopped();
        return fail(ResultCode::sendFailed,
            QStringLiteral("Message could not be placed in the Meet chat box — nothing sent"));
    }

    if (!key(platform::keys::returnKey))
        return stopped();
    const bool cleared = waitUntil(*clock_, clearedWait, pollInterval,
        [&] { return ZoomEngine::normalize(composerText(box)).isEmpty(); });

    const bool shown = transcriptContains(text::graphemePrefix(text, transcriptProbeLength), window);
    giveFocusBack(front);

    if (!cleared)
        return EngineResult::failure(
            ResultCode::notConfirmed, QStringLiteral("Send not confirmed — the Meet chat box did not clear"));
    return EngineResult::success(shown
            ? QStringLiteral("Sent to Google Meet chat")
            : QStringLiteral("Sent to Google Meet chat — worth a glance to confirm it posted"));
}

} // namespace larkspan
