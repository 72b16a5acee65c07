#include "meeting/meet_engine.h"

#include "meeting/meet_chat_posts.h"
#include "meeting/meet_sentences.h"
#include "meeting/typed_letters.h"
#include "meeting/zoom_engine.h"
#include "platform/events.h"
#include "platform/keyboard_loan.h"
#include "platform/pasteboard.h"
#include "platform/text.h"

#include <algorithm>

namespace larkspan {

namespace {

constexpr double pollInterval = 0.12;
// Where the host's keys reach the browser for as long as it has the keyboard, every step waits for
// what it needs to see and no longer: the compositor's report that the browser has the keyboard,
// the box's focus, its text. Checked this often.
constexpr double eventPoll = 0.015;
constexpr double afterActivate = 0.5;
constexpr double composerWait = 5.0;
constexpr double afterFocusingBox = 0.3;
constexpr double betweenSelectAllAndDelete = 0.1;
constexpr double betweenSelectAllAndDeleteOnFailure = 0.08;
constexpr double beforePaste = 0.2;
constexpr double placedWait = 2.0;
constexpr double beforeTyping = 0.15;
constexpr double clearedWait = 4.0;
constexpr double emptiedWait = 0.5;
constexpr int settleAttempts = 3;
constexpr double typingPause = 0.3;
constexpr double typingWait = 3.0;
constexpr double erasedWait = 0.5;
constexpr double handBackWait = 1.0;
// A program that took the keyboard for a moment (a menu closing) lets go within this.
constexpr double keyboardFreeWait = 2.0;
constexpr int transcriptProbeLength = 40;
constexpr int settleReads = 4;

const QString couldNotFocus = QStringLiteral("Could not focus the Meet chat box");
const QString keyboardHeld = QStringLiteral("Another program is holding the keyboard");
const QString couldNotPlace = QStringLiteral("Message could not be placed in the Meet chat box");
const QString nothingSent = QStringLiteral(" — nothing sent");
const QString stillTyping = QStringLiteral(
    "Nothing sent — keys were being typed the whole time, and the send would have taken the keyboard "
    "from you: send again after a pause");
const QString unreadableBox
    = QStringLiteral("Couldn't read the Meet chat box — nothing sent, in case it holds text you typed");
// What a failure adds when the box no longer holds what the host left in it and no key may put
// that right any more.
const QString draftOnPasteboard
    = QStringLiteral("; the text you had typed in the chat box is on the clipboard");
const QString otherTextInBox = QStringLiteral(
    ", but the chat box holds text you did not leave there: clear it before pressing Return");
const QString strayOne = QStringLiteral(
    "; a character you typed while the send had the keyboard landed in the chat box and was removed");
const QString strayMany = QStringLiteral(
    "; %1 characters you typed while the send had the keyboard landed in the chat box and were removed");
const QString draftNotBack = QStringLiteral(
    " — the text you had typed in the chat box could not be put back; it is on the clipboard");
const QString keptFromEveryWindow = QStringLiteral(
    "; what you typed while the send had the keyboard reached no window, as yours did not get the "
    "keyboard back: “%1”");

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

    // The browser put `text` there in place of the engine's (a cut): it is the engine's to take back.
    void replacedBy(const QString& text)
    {
        if (lent_ && pasteboard_.string() == text)
            placed_ = text;
    }

    // The host's own text that could not go back where it was stays on the pasteboard instead of
    // what was there before: lost words weigh more than an earlier copy.
    void leave(const QString& text)
    {
        pasteboard_.clearContents();
        pasteboard_.setString(text);
        lent_ = false;
    }

private:
    platform::Pasteboard& pasteboard_;
    platform::PasteboardSnapshot kept_;
    QString placed_;
    bool lent_ = false;
};

} // namespace

struct MeetEngine::SendRecord {
    // The host's keys, kept from every window while the send has the keyboard.
    std::unique_ptr<platform::PersonsKeysHold> hold;
    ax::Element window;
    // Where the keyboard goes back to after the send.
    std::optional<platform::KeyboardFocus> front;
    // The chat as it was before the host's keys could reach it; none where they cannot (the
    // desktop holds them) or the browser never had the keyboard.
    std::optional<meetPosts::ChatReading> chatBefore;
    // The chat's list of messages, read before and after.
    ax::Element chatList;
    // What the sentence says about the chat box and the clipboard, after its head.
    QString boxTail;
    // Where the host's keys reach the browser: what went into the chat box while it was watched,
    // and which of it the send put there itself.
    std::unique_ptr<ax::TypingWatch> typing;
    QList<typedLetters::Own> own;
    // The host's text in the box when the send began.
    QString draft;
};

QString MeetEngine::composerText(const ax::Element& box)
{
    return ZoomEngine::stringOf(box, QStringLiteral("AXValue"));
}

std::optional<QString> MeetEngine::readableText(const ax::Element& box)
{
    const ax::Reading reading = ax::copyAttributeValue(box, QStringLiteral("AXValue"));
    if (reading.error != ax::Error::success)
        return std::nullopt;
    // A box that answers with no value holds nothing.
    if (reading.value.isNone())
        return QString();
    return reading.value.string();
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

std::optional<platform::KeyboardFocus> MeetEngine::keyboardToGiveBack()
{
    const auto focus = desktop_->workspace().keyboardFocus();
    if (!focus)
        return std::nullopt;
    if (auto lender = platform::keyboardLoan::lenderWhileHeldBy(focus->application.pid))
        return lender;
    return focus;
}

void MeetEngine::giveFocusBack(const std::optional<platform::KeyboardFocus>& front)
{
    if (!front)
        return;
    auto& workspace = desktop_->workspace();
    // Where the desktop names no windows, the browser's own front is left as it is.
    if (front->window.isEmpty() && browser_ && front->application.pid == browser_->pid)
        return;
    if (workspace.keyboardFocus() == front)
        return;
    workspace.giveKeyboardTo(*front);
}

void MeetEngine::keyboardStaysWithHost(const SendRecord& record, bool throughout, bool asked)
{
    if (!record.front || !browser_ || record.front->application.pid == browser_->pid)
        return;
    // A browser the host's keys reached during the send may take the keyboard again a moment after
    // it went back: a tab their Ctrl+T opened asks the desktop to bring its window forward once the
    // busy browser gets to it, with a permission the desktop granted while it still had the
    // keyboard. It goes back to them each time, once the desktop has reported the last hand-back
    // carried out. A window of another program they moved to keeps it.
    auto& workspace = desktop_->workspace();
    waitUntil(*clock_, handBackWait, eventPoll, [&] {
        const auto holder = workspace.keyboardFocus();
        const bool browserHasIt = holder && holder->application.pid == browser_->pid;
        if (!browserHasIt)
            asked = false;
        if (holder == record.front)
            return !throughout;
        if (browserHasIt && !asked) {
            giveFocusBack(record.front);
            asked = true;
        }
        return false;
    });
}

std::optional<meetPosts::ChatReading> MeetEngine::settledChat(const SendRecord& record)
{
    // Letters the host types reach the browser until the keyboard is back with them, and a post
    // shows in the page a moment after its Return.
    keyboardStaysWithHost(record);
    // A window that no longer shows the call shows another tab's page, not the chat.
    if (meetWindow() != record.window)
        return std::nullopt;
    meetPosts::ChatReading now = readChat(record.window, record.chatList);
    for (int read = 0; read < settleReads; ++read) {
        clock_->sleepFor(pollInterval);
        meetPosts::ChatReading again = readChat(record.window, record.chatList);
        if (again == now)
            break;
        now = std::move(again);
    }
    return now;
}

EngineResult MeetEngine::send(const QString& text, const QString& recipient, bool dryRun)
{
    Q_UNUSED(recipient); // Meet's chat always goes to everyone.
    SendRecord record;
    EngineResult result = deliver(text, dryRun, record);
    // Every path has given the keyboard back: what the host typed meanwhile goes on to their
    // window, and what could not is quoted whole.
    if (record.hold) {
        const QString kept = record.hold->end();
        record.hold.reset();
        if (!kept.isEmpty())
            result.message += keptFromEveryWindow.arg(kept);
    }
    if (!record.chatBefore)
        return result;
    // What the host posted meanwhile is what the sentence says, whatever the send concluded.
    const auto after = settledChat(record);
    if (after) {
        result = meetPosts::told(result,
            meetPosts::since(*record.chatBefore, *after, text, sel_.meet.ownSenderNames), record.boxTail,
            text);
    } else if (!result.ok && meetTabBehindAnother()) {
        // A tab the host's keys opened over the call hides it from then on: that is what stopped
        // the send, not the meeting. The chat cannot be read behind it, so after Return the
        // sentence cannot say whether the message went out.
        result = EngineResult::failure(ResultCode(result.code),
            result.code == toInt(ResultCode::notConfirmed) ? meetSentences::tabOpenedOverAfterReturn
                                                           : meetSentences::tabOpenedOver);
    }
    // Reading the chat took a while. A tab opened over the call may still be on its way forward:
    // then the keyboard is watched a while longer.
    keyboardStaysWithHost(record, !after);
    // Every letter of theirs that went into the box is named, whatever became of it there.
    if (record.typing) {
        // What the box holds beyond their draft and the message is theirs too.
        QString left = composerText(composer(record.window));
        for (const QString& known : { record.draft, text }) {
            if (const qsizetype at = left.indexOf(known); !known.isEmpty() && at >= 0)
                left.remove(at, known.size());
        }
        const QString theirs
            = typedLetters::withLeft(typedLetters::others(record.typing->insertions(), record.own), left);
        if (!theirs.isEmpty())
            result.message += meetSentences::typedIntoBox(theirs);
    }
    return result;
}

EngineResult MeetEngine::deliver(const QString& text, bool dryRun, SendRecord& record)
{
    if (!dryRun && text::trimWhitespace(text).isEmpty())
        return EngineResult::failure(
            ResultCode::nothingChanged, QStringLiteral("Refusing to send an empty message"));

    const ax::Element window = connect() ? meetWindow() : ax::Element();
    if (!window) {
        if (meetPageUnderDialog())
            return EngineResult::failure(ResultCode::noMeeting, meetSentences::dialogOpen);
        if (meetTabBehindAnother())
            return EngineResult::failure(ResultCode::noMeeting, meetSentences::tabBehind);
        return EngineResult::failure(ResultCode::noMeeting,
            QStringLiteral("No Google Meet tab is open and active in a supported browser"));
    }
    // A browser that was in a call before may have left it: no shortcut here.
    if (!liveOrWait(window, false)) {
        if (dialogOver(window))
            return EngineResult::failure(ResultCode::noMeeting, meetSentences::dialogOpen);
        return EngineResult::failure(
            ResultCode::noMeeting, QStringLiteral("That Google Meet tab isn't in a call right now"));
    }

    // What the host has typed in the box and not sent is theirs: it goes back, byte for byte and
    // unsent, once the message is out or when nothing could be sent. It is read before the browser
    // gets the keyboard, so that letters the host types meanwhile are not taken for it. A box that
    // cannot be read might hold such text, so it is left alone.
    ax::Element box = composer(window);
    std::optional<QString> readDraft;
    if (box && !dryRun) {
        readDraft = readableText(box);
        if (!readDraft)
            return EngineResult::failure(ResultCode::sendFailed, unreadableBox);
    }

    // Taking the keyboard from a host who is typing sends their next letters into the browser:
    // into the chat box, or into its shortcuts with a Ctrl of the send, and a Shift of theirs
    // would turn the send's Ctrl+A into another shortcut. Where the desktop can hold the host's
    // keys, they wait, none of them changes a key of the send, and they go on to the window they
    // were typing in once it has the keyboard back, also where that is a window of the call's own
    // browser (the hold ends as the send returns, after every path has given the keyboard back).
    // Elsewhere the send waits for a pause in their typing.
    auto& events = desktop_->events();
    const auto front = keyboardToGiveBack();
    record.hold = events.holdPersonsKeys();
    if (!record.hold && !dryRun) {
        // A program holding the keyboard would take every key of the send: nothing is touched.
        if (!events.waitForKeyboardFree(keyboardFreeWait))
            return EngineResult::failure(ResultCode::sendFailed, keyboardHeld + nothingSent);
        // One that had it for a moment (a menu closing) has let go: the keys can be held now.
        record.hold = events.holdPersonsKeys();
    }
    const bool hostsKeys = record.hold != nullptr;
    // The box is read again once it has the focus: with the host's keys held, all it holds then
    // is theirs, also a letter typed just before the hold that the browser had not yet put there.
    if (hostsKeys)
        readDraft.reset();
    if (!dryRun && !hostsKeys) {
        if (!events.waitForKeysQuiet(typingPause, typingWait))
            return EngineResult::failure(ResultCode::sendFailed, stillTyping);
        // What they typed in the box until the pause is their draft too.
        if (box && !(readDraft = readableText(box)))
            return EngineResult::failure(ResultCode::sendFailed, unreadableBox);
    }
    // Where the host's keys are neither held nor told apart from the send's (a Wayland desktop),
    // what they type while the browser has the keyboard reaches it, their Return included: the
    // chat is read now and again once the keyboard is theirs, and the sentence follows the chat.
    const bool hostsKeysReachBrowser = !dryRun && !hostsKeys && events.modifiersMeetPersonsKeys();
    if (hostsKeysReachBrowser) {
        record.window = window;
        record.chatList = messageList(window);
        record.chatBefore = readChat(window, record.chatList);
    }
    const double poll = hostsKeysReachBrowser ? eventPoll : pollInterval;

    // However the send ends, the keyboard goes back to the host as soon as no key of the send is
    // left to press, once.
    bool givenBack = false;
    auto giveBack = [&] {
        if (!std::exchange(givenBack, true))
            giveFocusBack(front);
    };
    auto fail = [&](ResultCode code, const QString& message) {
        giveBack();
        return EngineResult::failure(code, message);
    };
    // Opens the chat panel, whose box is missing. Where the host's keys reach the browser, the
    // chat is read as soon as the panel shows its messages.
    auto openPanel = [&]() -> std::optional<EngineResult> {
        const ax::Element toggle = chatToggle(window);
        if (!toggle && dialogOver(window))
            return fail(ResultCode::notFound, meetSentences::dialogOpen);
        if (!toggle)
            return fail(ResultCode::notFound,
                QStringLiteral("Couldn't find Meet's chat button — make sure you've joined the call"));
        if (!safeClick(toggle, window))
            return fail(ResultCode::notFound, QStringLiteral("Could not click Meet's chat button"));
        waitUntil(*clock_, composerWait, poll, [&] { return !(box = composer(window)).isNull(); });
        const bool appeared = !box.isNull();
        box = composer(window);
        // Where the host's keys reach the browser, their Space or Return on the chat button the
        // send just pressed closes the panel again: that is no fault of the meeting's.
        if (!box && appeared && hostsKeysReachBrowser)
            return fail(ResultCode::notFound, meetSentences::panelClosedAgain);
        if (!box)
            return fail(ResultCode::notFound, QStringLiteral("Meet chat composer not found"));
        // The panel's messages show only now that it is open: they were there before the send.
        // Where the browser has the keyboard already, the host's keys reach the box: a quick look
        // says which were there before a Return of theirs could post, while the list is read.
        if (hostsKeysReachBrowser) {
            const QStringList shown = transcriptTexts(window);
            record.chatList = messageList(window);
            record.chatBefore = meetPosts::heldBefore(readChat(window, record.chatList), shown);
        }
        return std::nullopt;
    };
    // Where the host's keys reach the browser once it has the keyboard, a panel opened after that
    // takes their typing (the page puts its focus in the box as it opens), and a Return of theirs
    // may post before the chat can be read. Where a press needs no keyboard, the panel is opened,
    // and the chat and the box read, while the keyboard is still theirs.
    if (hostsKeysReachBrowser && !box && events.pressesByAction()) {
        if (auto failed = openPanel())
            return *failed;
        if (!(readDraft = readableText(box)))
            return fail(ResultCode::sendFailed, unreadableBox);
    }

    // Where the host's keys reach the browser, what they put into the box from the moment it may
    // have the keyboard is heard, and the box has the page's focus before then: their first letter
    // goes there, not to the page's shortcuts. Where they can be told apart from none of the send's
    // either, no key of the send erases anything: it selects, without a key, exactly what it
    // replaces or takes out, so that a letter of theirs typed meanwhile replaces that selection and
    // is never erased with it. Their draft is selected now, and the paste replaces it.
    bool selecting = false;
    if (hostsKeysReachBrowser && box) {
        record.typing = ax::watchTyping(box);
        if (events.pressesByAction() && safeClick(box, window, true))
            waitUntil(*clock_, afterFocusingBox, poll, [&] { return boxFocused(box); });
        selecting = readDraft && events.modifiersMeetPersonsKeys()
            && ax::selectText(box, 0, readDraft->size()) == ax::Error::success;
    }

    auto& workspace = desktop_->workspace();
    record.front = front;
    ax::performAction(window, QStringLiteral("AXRaise"));
    workspace.activate(browser_->pid);
    if (hostsKeysReachBrowser)
        waitUntil(*clock_, afterActivate, poll, [&] { return browserInFront(); });
    else
        clock_->sleepFor(afterActivate);

    // Until the keyboard is back with the host, letters they type still land in the chat box: what
    // the box holds is judged only once it is.
    auto handBack = [&] {
        if (givenBack)
            return;
        giveBack();
        if (front && front->application.pid != browser_->pid)
            keyboardStaysWithHost(record, false, true);
        else if (front)
            waitUntil(*clock_, handBackWait, pollInterval,
                [&] { return desktop_->workspace().keyboardFocus() == front; });
        clock_->sleepFor(pollInterval);
    };

    if (!box) {
        if (auto failed = openPanel())
            return *failed;
        if (hostsKeysReachBrowser)
            record.typing = ax::watchTyping(box);
    }

    if (dryRun) {
        giveBack();
        return EngineResult::success(QStringLiteral(
            "Test passed — found your Meet call and its chat (Meet chat always goes to everyone)"));
    }

    auto afterFocusing = [&] {
        if (hostsKeysReachBrowser)
            waitUntil(*clock_, afterFocusingBox, poll, [&] { return boxFocused(box); });
        else
            clock_->sleepFor(afterFocusingBox);
    };
    // A page's alert keeps the box from the click; it is named, whichever window was in front, once
    // the keyboard is back with the host.
    // A box that has the focus keeps the selection made in it.
    if (!(selecting && boxFocused(box)) && !safeClick(box, window, true)) {
        giveBack();
        return fail(ResultCode::sendFailed, dialogOver(window) ? meetSentences::dialogOpen : couldNotFocus);
    }
    afterFocusing();

    // A chat panel the engine opened shows the box as the host left it, but only once the browser
    // has the keyboard: where the host's keys reach it meanwhile, what it holds may be letters they
    // typed elsewhere. Such text is put back as it was, but it is never called theirs, and never
    // put on the clipboard in place of what they copied.
    const bool draftReadLate = !readDraft;
    if (!readDraft)
        readDraft = readableText(box);
    if (!readDraft)
        return fail(ResultCode::sendFailed, unreadableBox);
    const QString draft = *readDraft;
    record.draft = draft;
    const QString draftNormal = ZoomEngine::normalize(draft);
    const bool draftIsHosts = !(draftReadLate && hostsKeysReachBrowser);
    // What the sentence says when such text could not go back: it is quoted, and anything else the
    // box holds instead is named too.
    auto foundTextNotBack = [&] {
        return meetSentences::foundTextNotBack(draft)
            + (ZoomEngine::normalize(composerText(box)).isEmpty() ? QString() : otherTextInBox);
    };
    auto asHostLeftIt = [&] {
        const auto now = readableText(box);
        return now && ZoomEngine::normalize(*now) == draftNormal;
    };
    // Where nothing of theirs is erased, letters of theirs may be in the box beside their draft.
    auto draftInBox = [&] {
        const auto now = readableText(box);
        return now && ZoomEngine::normalize(*now).contains(draftNormal);
    };

    // Keys go to whatever application is in front. If the browser lost the front (the
    // activation did not take, or the host clicked elsewhere), the next key would erase or type
    // into that application: the front is checked before every key, and the send stops there.
    PasteboardLoan loan(desktop_->pasteboard());
    // Where the host's keys are not held on this desktop, what they type while the browser has
    // the keyboard lands in the chat box, and goes with what the send erases there: beyond what
    // the box should hold (`expected`), the sentence counts it.
    const bool countsStrayKeys = !hostsKeys && !events.modifiersMeetPersonsKeys();
    QString expected = draft;
    qsizetype strayCharacters = 0;
    auto noteErasing = [&] {
        if (countsStrayKeys)
            strayCharacters += qMax<qsizetype>(0, composerText(box).size() - expected.size());
        expected.clear();
    };
    auto strayNote = [&] {
        if (strayCharacters == 0)
            return QString();
        return strayCharacters == 1 ? strayOne : strayMany.arg(strayCharacters);
    };
    // When no key may reach the box any more, the sentence says what is left there; the host's
    // own text, when the box lost it, goes on the pasteboard.
    auto failLeaving = [&](const QString& head) {
        handBack();
        if (asHostLeftIt() || (selecting && draftInBox())) {
            loan.giveBack();
            if (!draftNormal.isEmpty() && !draftIsHosts)
                record.boxTail = meetSentences::foundTextBack(draft);
            if (!asHostLeftIt())
                record.boxTail += otherTextInBox;
            const bool saysNothingWasDone = head == couldNotFocus || head == meetSentences::dialogOpen;
            return fail(ResultCode::sendFailed,
                (saysNothingWasDone ? head : head + nothingSent) + record.boxTail + strayNote());
        }
        if (!draftNormal.isEmpty() && draftIsHosts) {
            loan.leave(draft);
            record.boxTail = draftOnPasteboard
                + (ZoomEngine::normalize(composerText(box)).isEmpty() ? QString() : otherTextInBox);
        } else {
            loan.giveBack();
            record.boxTail = draftNormal.isEmpty() ? otherTextInBox : foundTextNotBack();
        }
        return fail(ResultCode::sendFailed, head + nothingSent + record.boxTail + strayNote());
    };
    // A key refused because another program took the keyboard meanwhile is named as such. Nothing
    // more is pressed: the keyboard goes back before anything is looked at.
    auto stopped = [&] {
        handBack();
        if (!events.waitForKeyboardFree(0))
            return failLeaving(keyboardHeld);
        return failLeaving(dialogOver(window) ? meetSentences::dialogOpen : couldNotFocus);
    };
    // Where the host's keys reach the browser, theirs may have moved its focus out of the box
    // (Ctrl+L), or opened a tab over the call (Ctrl+T), behind which the box still says it has the
    // focus: a key of the send goes only to the chat box of the call's tab in front.
    auto boxTakesKeys = [&] { return boxFocused(box) && (!hostsKeysReachBrowser || showsMeetTab(window)); };
    auto keysReachBox = [&] { return browserInFront() && boxTakesKeys(); };
    auto key = [&](quint16 virtualKey, bool command = false, bool shift = false) {
        return (hostsKeysReachBrowser ? keysReachBox() : browserInFront())
            && pressKey(virtualKey, command, shift);
    };
    // Where the send's Control is the keyboard's own and the host's keys cannot be told apart, a
    // letter they type during a chord becomes a browser shortcut (Ctrl+W closes the call's tab,
    // Ctrl+T opens one): there no Control is pressed at all. The box is emptied a line at a time
    // and the text pasted with Shift+Insert, with which a letter of theirs is only a capital.
    const bool withoutControl = events.modifiersMeetPersonsKeys();
    auto paste = [&] {
        return withoutControl ? key(platform::keys::insert, false, true) : key(platform::keys::v, true);
    };
    // Erasing goes only into the chat box the engine clicked, never into a field the focus moved to
    // meanwhile. Line by line, Shift+Home selects what lies before the caret and Backspace takes
    // it; where nothing is left there, Shift+End and Delete take what lies after it.
    auto eraseLineByLine = [&] {
        auto textNow = [&] { return composerText(box); };
        for (qsizetype round = 0, rounds = textNow().size() + 2; round < rounds; ++round) {
            const QString before = textNow();
            if (before.isEmpty())
                return true;
            auto changed = [&] { return textNow() != before; };
            bool erased = false;
            for (const auto& [select, erase] :
                { std::pair { platform::keys::home, platform::keys::deleteKey },
                    std::pair { platform::keys::end, platform::keys::forwardDelete } }) {
                if (!keysReachBox() || !events.postChord(select, { false, true })
                    || !events.postChord(erase, {}))
                    return false;
                if ((erased = waitUntil(*clock_, erasedWait, poll, changed)))
                    break;
            }
            if (!erased)
                return false;
        }
        return textNow().isEmpty();
    };
    // Select-all and delete erase whatever holds the focus: the same care.
    auto clearBox = [&](double pause) {
        if (!boxFocused(box))
            return false;
        noteErasing();
        if (withoutControl)
            return eraseLineByLine();
        if (!key(platform::keys::a, true))
            return false;
        clock_->sleepFor(pause);
        return key(platform::keys::deleteKey);
    };

    // Pastes a text into the emptied box, typing it where the paste does not land.
    enum class Placing { placed, missed, stopped };
    auto place = [&](const QString& wanted) {
        const QString wantedNormal = ZoomEngine::normalize(wanted);
        auto landed = [&] { return ZoomEngine::normalize(composerText(box)) == wantedNormal; };
        if (!browserInFront())
            return Placing::stopped;
        loan.put(wanted);
        if (!paste())
            return Placing::stopped;
        record.own.append({ wanted, true });
        expected = wanted;
        // Once the pasted text is in with other text, waiting longer changes nothing.
        auto landedAmongOthers = [&] {
            const QString now = ZoomEngine::normalize(composerText(box));
            return now != wantedNormal && now.contains(wantedNormal);
        };
        // Nor does it once the host's keys took the focus from the box: the paste went with it.
        bool showed = false;
        waitUntil(*clock_, placedWait, poll, [&] {
            const bool in = landed() || landedAmongOthers();
            showed = showed || in;
            return in || (hostsKeysReachBrowser && !keysReachBox());
        });
        bool isPlaced = landed();
        // Where the host's keys can be neither held nor seen, a box holding other text than the
        // pasted one means they are typing into it: typing the text key by key would only mix
        // more of their letters in, and keep the keyboard from them longer. A pasted text that
        // showed in the box and left it went out with a Return of theirs, and so did one the chat
        // shows, however quickly it left: typed again, it would post twice.
        auto wentOut = [&] {
            if (!record.chatBefore)
                return false;
            const meetPosts::Posted posted = meetPosts::since(
                *record.chatBefore, readChat(window, record.chatList), wanted, sel_.meet.ownSenderNames);
            return posted.message > 0
                || std::any_of(posted.others.cbegin(), posted.others.cend(),
                    [&](const QString& post) { return post.contains(wanted.simplified()); });
        };
        // A draft the send selected and the paste left is still to be replaced: nothing else is there.
        auto untouched = [&] {
            const QString now = ZoomEngine::normalize(composerText(box));
            return now.isEmpty() || (selecting && now == draftNormal);
        };
        if (!isPlaced && withoutControl && (showed || !untouched() || wentOut())) {
            loan.giveBack();
            return Placing::missed;
        }
        // A key the desktop refuses, or a browser no longer in front, stops the send at once. A
        // chat box that lost the focus to another field of the page only ends the placing: nothing
        // more is typed, and nothing is selected or erased where the engine did not type.
        if (!isPlaced && boxTakesKeys()) {
            if (!selecting && !clearBox(betweenSelectAllAndDelete))
                return Placing::stopped;
            if (!hostsKeysReachBrowser)
                clock_->sleepFor(beforeTyping);
            const bool typed = typeText(wanted, keysReachBox);
            record.own.append({ wanted, false });
            expected = wanted;
            if (typed)
                isPlaced = waitUntil(*clock_, placedWait, poll, landed);
            else if (!browserInFront() || boxTakesKeys())
                return Placing::stopped;
        }
        loan.giveBack();
        return isPlaced ? Placing::placed : Placing::missed;
    };

    // Where the host's keys can be neither held nor seen, a second try would meet the same typing.
    const int attempts = withoutControl ? 1 : settleAttempts;
    // Where the send selects what it takes out: the message, wherever it still is, is cut out of the
    // box (a selection a letter of theirs replaced first leaves nothing to cut), and their draft goes
    // back into a box that holds nothing of theirs. Nothing but the send's own text leaves the box.
    // False when their draft is not back.
    auto settleBySelecting = [&] {
        auto& pasteboard = desktop_->pasteboard();
        const QString before = composerText(box);
        if (const qsizetype at = before.indexOf(text); at >= 0) {
            // The cut reaches the clipboard a moment later: what is there meanwhile tells when.
            loan.put(QStringLiteral("\u2060"));
            if (!keysReachBox() || ax::selectText(box, at, at + text.size()) != ax::Error::success
                || !events.postChord(platform::keys::forwardDelete, { false, true }))
                return false;
            waitUntil(*clock_, erasedWait, poll, [&] { return pasteboard.string() == text; });
            loan.replacedBy(text);
            loan.giveBack();
        }
        // The caret goes back to the end, after every letter of theirs: where the message was cut out
        // it stands before those typed after it, and their next letter would go in before them.
        auto caretToEnd = [&] {
            const qsizetype end = composerText(box).size();
            return ax::selectText(box, end, end) == ax::Error::success;
        };
        if (!caretToEnd())
            return false;
        if (draft.isEmpty() || draftInBox())
            return true;
        // Letters of theirs in the box mean they are typing into it: a Return of theirs while the
        // draft went back would post it to everyone. It waits on the clipboard instead.
        if (!ZoomEngine::normalize(composerText(box)).isEmpty())
            return false;
        if (!keysReachBox() || !caretToEnd())
            return false;
        loan.put(draft);
        if (!paste())
            return false;
        record.own.append({ draft, true });
        // Where the paste does not land, it is typed in.
        if (!waitUntil(*clock_, placedWait, poll, draftInBox) && typeText(draft, keysReachBox)) {
            record.own.append({ draft, false });
            waitUntil(*clock_, placedWait, poll, draftInBox);
        }
        loan.giveBack();
        return draftInBox();
    };
    // Brings the box back to what the host left in it: emptied, and their text put back. Letters
    // the host typed while the browser had the keyboard land in the box too; they go, so one
    // Return never posts a mix. False when the box could not be made so.
    auto settle = [&] {
        if (selecting)
            return settleBySelecting();
        for (int attempt = 0; attempt < attempts; ++attempt) {
            if (asHostLeftIt())
                return true;
            if (!events.waitForKeysQuiet(typingPause, typingWait) || !browserInFront())
                return false;
            // A tab the host's keys opened over the call would take every key: the box behind it is
            // left as it is.
            if (hostsKeysReachBrowser && !showsMeetTab(window))
                return false;
            if (!boxFocused(box)) {
                if (!safeClick(box, window, true) || !boxFocused(box))
                    return false;
                afterFocusing();
            }
            if (!clearBox(betweenSelectAllAndDeleteOnFailure))
                return false;
            waitUntil(*clock_, emptiedWait, poll,
                [&] { return ZoomEngine::normalize(composerText(box)).isEmpty(); });
            if (!draftNormal.isEmpty() && place(draft) == Placing::stopped)
                return false;
        }
        return asHostLeftIt();
    };
    auto notSent = [&] {
        if (browserInFront())
            settle();
        return failLeaving(couldNotPlace);
    };

    // A draft the send selected is replaced by the paste: nothing is erased first.
    if (!selecting && !clearBox(betweenSelectAllAndDelete))
        return stopped();
    // Line-wise erasing has seen the box empty already.
    if (!withoutControl)
        clock_->sleepFor(beforePaste);

    const QString wanted = ZoomEngine::normalize(text);
    const Placing placing = place(text);
    if (placing == Placing::stopped)
        return stopped();
    if (placing == Placing::missed)
        return notSent();
    // Read once more just before Return, after every other check: a letter the host typed meanwhile
    // would go out with it.
    if (hostsKeysReachBrowser ? !keysReachBox() : !browserInFront())
        return stopped();
    if (ZoomEngine::normalize(composerText(box)) != wanted)
        return notSent();
    if (!pressKey(platform::keys::returnKey))
        return stopped();
    // The message has left once the box no longer holds it (it may already hold a letter the host
    // typed after it).
    auto boxCleared = [&] {
        const QString now = ZoomEngine::normalize(composerText(box));
        return now.isEmpty() || (now != wanted && !now.startsWith(wanted));
    };
    const double returned = clock_->now();
    bool cleared = waitUntil(*clock_, clearedWait, poll, [&] {
        return boxCleared() || (hostsKeysReachBrowser && !keysReachBox());
    }) && boxCleared();
    // The host's keys took the focus from the box (a tab over the call): none of the send's is left
    // to press there, and none of theirs should follow, so the keyboard goes back to them before the
    // box is watched any longer.
    if (!cleared && hostsKeysReachBrowser) {
        handBack();
        cleared
            = waitUntil(*clock_, std::max(0.0, clearedWait - (clock_->now() - returned)), poll, boxCleared);
    }

    if (cleared)
        expected.clear();
    if (!cleared) {
        giveBack();
        return EngineResult::failure(
            ResultCode::notConfirmed, QStringLiteral("Send not confirmed — the Meet chat box did not clear"));
    }
    // The host's text goes back in, unsent.
    const bool restored = settle();
    if (!restored && !draftNormal.isEmpty() && draftIsHosts)
        loan.leave(draft);
    handBack();
    // Read with the keyboard back with the host: reading needs no keyboard.
    const bool shown = transcriptContains(text::graphemePrefix(text, transcriptProbeLength), window);

    QString message = shown
        ? QStringLiteral("Sent to Google Meet chat")
        : QStringLiteral("Sent to Google Meet chat — worth a glance to confirm it posted");
    // The host's text, when it could not go back whole, may have gone back beside letters of theirs
    // that arrived meanwhile: the box then holds a mix that one Return would post.
    if (!restored && !draftNormal.isEmpty())
        record.boxTail = draftIsHosts
            ? draftNotBack + (ZoomEngine::normalize(composerText(box)).isEmpty() ? QString() : otherTextInBox)
            : foundTextNotBack();
    else if (!asHostLeftIt())
        record.boxTail = otherTextInBox;
    else if (!draftNormal.isEmpty() && !draftIsHosts)
        record.boxTail = meetSentences::foundTextBack(draft);
    return EngineResult::success(message + record.boxTail + strayNote());
}

} // namespace larkspan
