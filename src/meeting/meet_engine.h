#pragma once

// Posts chat messages into a Google Meet call that runs in a browser tab. Unlike the Zoom engine
// it has to bring the browser to the front: it raises the call's window, opens the chat panel
// when needed, pastes the text (typing it key by key when the paste does not land), presses
// Return, checks that the chat box cleared, and gives the focus back to whichever application
// was in front. Every browser identifier, title word, label and marker comes from the `meet`
// section of the compatibility data.

#include "engine/meeting_platform.h"
#include "meeting/meet_chat_posts.h"
#include "meeting/selector_pack.h"
#include "platform/ax.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/workspace.h"

#include <functional>
#include <memory>
#include <optional>
#include <QRectF>
#include <QSet>
#include <vector>

namespace larkspan {

class MeetEngine : public MeetingPlatform {
public:
    // `desktop` defaults to the installed one; `clock` to that desktop's clock (a given clock
    // must outlive the engine).
    explicit MeetEngine(
        SelectorPack selectors, std::shared_ptr<platform::Desktop> desktop = {}, Clock* clock = nullptr);

    QString id() const override { return QStringLiteral("meet"); }
    QString displayName() const override { return QStringLiteral("Google Meet"); }
    QList<HostAction> supportedActions() const override { return {}; }
    bool stealsFocusOnSend() const override { return true; }

    // Whether a supported browser shows a Meet call. A browser that has shown the call's marker
    // once this run is answered at once from then on; any other waits up to 1.5 s for it.
    bool isAvailable() override;
    // `recipient` is ignored: Meet's chat always goes to everyone.
    EngineResult send(const QString& text, const QString& recipient, bool dryRun) override;
    // Meet has no host controls here: always code 4.
    EngineResult perform(HostAction action) override;
    // The multi-line detection report, for the command line's "diagnose" and the Help tab.
    QString diagnose();
    // One sentence when a supported browser runs but shows no page's contents here (it was not
    // started with page access), saying what to do; empty otherwise.
    QString unreadablePagesSentence();

    // What the accessibility tree shows standing between the host and the call, as one sentence:
    // a dialog open over the Meet page, or the Meet tab behind another tab of its window. Empty
    // when neither shows.
    QString inTheWaySentence();
    // Whether a dialog is open over the page of that window (a window inside the window).
    bool dialogOver(const ax::Element& window);
    // Whether that window still shows the Meet tab in front: a browser titles a window after its
    // front tab.
    bool showsMeetTab(const ax::Element& window);
    // Whether a supported browser has a tab whose title says Meet in a window that shows another tab.
    bool meetTabBehindAnother();
    // Whether a supported browser holds the Meet tab in a window whose page raised a dialog, which
    // then stands in for the window's title.
    bool meetPageUnderDialog();

    // Attaches to the first supported browser that shows a Meet window.
    bool connect();
    std::vector<ax::Element> windows();
    ax::Element meetWindow();
    // Depth-first, each child before its descendants, within the data's depth limit; `depth` is
    // the depth of `in`'s children (searches start at 1). `roles`, when given, are the only roles
    // `match` accepts, which lets the browser find the candidates itself; `anyOrder` says that
    // any match will do (a yes-or-no question), so the newest elements may be tried first.
    ax::Element find(const ax::Element& in, int depth, const std::function<bool(const ax::Element&)>& match,
        const QStringList& roles = {}, bool anyOrder = false);
    bool callIsLive(const ax::Element& window);
    ax::Element composer(const ax::Element& window);
    ax::Element chatToggle(const ax::Element& window);
    // Whether a static text under the window holds `text` (case-sensitive).
    bool transcriptContains(const QString& text, const ax::Element& window);
    // Every static text under the window, in the walk's order: the chat's transcript among them.
    QStringList transcriptTexts(const ax::Element& window);
    // The chat's list of messages, found by its label; none while the chat panel is closed or
    // where the page names no such list.
    ax::Element messageList(const ax::Element& window);
    // What the chat shows now: the posts of `list` where it shows who posted what, its texts
    // otherwise; every text of the window where there is no list.
    meetPosts::ChatReading readChat(const ax::Element& window, const ax::Element& list);
    // A container's subtree as a value, `depth` levels deep at most; buttons (their icons'
    // texts) left out.
    meetPosts::ChatNode chatNode(const ax::Element& element, int depth);

    static std::vector<ax::Element> children(const ax::Element& element);
    static std::optional<QRectF> frameOf(const ax::Element& element);
    // AXDescription, or AXTitle when the description is missing or empty.
    static QString labelOf(const ax::Element& element);
    // Clicks the element's centre only when it lies inside the window's frame grown by 5 points;
    // one that lies outside is scrolled into view first. Where clicks cannot be placed, presses
    // the element by its action instead, or gives it the focus when `focusing` (a box to type in).
    bool safeClick(const ax::Element& element, const ax::Element& window, bool focusing = false);
    // Types the text as key events; a line feed becomes Shift-Return, so it stays one message.
    // Before each character `keepGoing`, when given, may stop it; answers whether all was typed.
    bool typeText(const QString& text, const std::function<bool()>& keepGoing = {});

    const SelectorPack& sel() const { return sel_; }
    const std::optional<platform::RunningApplication>& browser() const { return browser_; }
    const ax::Element& appEl() const { return appEl_; }

    // The browser processes that have shown the in-call marker this run.
    static QSet<ax::ProcessId> warmedBrowsers();
    static void resetWarmedBrowsersForTests();

private:
    struct SendRecord;
    // The send itself; `record` keeps what the chat looked like before the browser had the keyboard.
    EngineResult deliver(const QString& text, bool dryRun, SendRecord& record);
    // Waits until the keyboard is back in the window the host was in, giving it back again should
    // the browser have taken it since (`asked`: it was just given back); `throughout`: for the whole
    // wait, however often.
    void keyboardStaysWithHost(const SendRecord& record, bool throughout = false, bool asked = false);
    // The chat once the browser no longer has the keyboard and it stopped changing; none when
    // the call's window no longer shows the call.
    std::optional<meetPosts::ChatReading> settledChat(const SendRecord& record);
    bool meetTabHidden(bool underDialog);
    bool labelContains(const ax::Element& element, const QStringList& entries) const;
    bool liveOrWait(const ax::Element& window, bool useWarmed);
    // False when the key could not be pressed (nothing was posted).
    bool pressKey(quint16 key, bool command = false, bool shift = false);
    bool browserInFront();
    static bool boxFocused(const ax::Element& box);
    // Where the keyboard was when the send began: with Larkspan's own panel holding it, the
    // window the panel took it from.
    std::optional<platform::KeyboardFocus> keyboardToGiveBack();
    void giveFocusBack(const std::optional<platform::KeyboardFocus>& front);
    QString composerText(const ax::Element& box);
    // The chat box's text; none when it cannot be read.
    static std::optional<QString> readableText(const ax::Element& box);
    QStringList inCallButtonLabels(const ax::Element& window);
    bool browserShowsNoPage(const QList<platform::RunningApplication>& running);

    std::shared_ptr<platform::Desktop> desktop_;
    Clock* clock_;
    SelectorPack sel_;
    std::optional<platform::RunningApplication> browser_;
    ax::Element appEl_;
};

} // namespace larkspan
