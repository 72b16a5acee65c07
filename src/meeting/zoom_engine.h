#pragma once

// The Zoom meeting engine: drives the Zoom desktop application through its accessibility tree
// the way a person would. Every word it looks for comes from the compatibility data; the engine
// holds only attribute and role names. One engine is built for one operation over a freshly
// loaded SelectorPack and dropped afterwards.
//
// Files: zoom_engine.cpp (connection, windows, menus), zoom_engine_search.cpp (the element
// searches and attribute readers), zoom_engine_chat.cpp (posting), zoom_engine_chat_read.cpp
// (reading the open chat), zoom_engine_host*.cpp (host controls), zoom_engine_polls.cpp (polls
// and livestream).

#include "engine/engine_result.h"
#include "engine/meeting_platform.h"
#include "meeting/chat_question.h"
#include "meeting/selector_pack.h"
#include "platform/ax.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/workspace.h"

#include <functional>
#include <memory>
#include <optional>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

namespace larkspan {

// How a word list is matched against a text. Prefix and exact are case-sensitive; contains
// lower-cases the text only, never the entries (an entry with a capital letter never matches).
namespace wordMatch {
bool exact(const QString& text, const QStringList& entries);
bool prefix(const QString& text, const QStringList& entries);
bool contains(const QString& text, const QStringList& entries);
} // namespace wordMatch

// A chat whose "To:" row is seen but does not show the configured recipient is addressed to one
// person: sending there would post privately, so the send is refused.
namespace recipientGuard {
bool blocks(bool sawRecipientRow, bool recipientOK);
}

class ZoomEngine : public MeetingPlatform {
public:
    // `desktop` defaults to the installed one; `clock` to that desktop's clock.
    explicit ZoomEngine(
        SelectorPack selectors, std::shared_ptr<platform::Desktop> desktop = {}, Clock* clock = nullptr);

    // --- MeetingPlatform
    QString id() const override { return QStringLiteral("zoom"); }
    QString displayName() const override { return QStringLiteral("Zoom"); }
    bool isAvailable() override;
    QList<HostAction> supportedActions() const override;
    EngineResult send(const QString& text, const QString& recipient, bool dryRun) override;
    EngineResult perform(HostAction action) override;
    bool stealsFocusOnSend() const override { return false; }

    // --- connection and finders (the finders need a successful connect() first)
    // None on success; otherwise the failed result (codes 10, 2, 3).
    std::optional<EngineResult> connect();
    ax::Element meetingWindow();
    ax::Element chatWindow();
    // An item two levels below a meeting menu of the menu bar whose lower-cased title contains
    // `word`.
    ax::Element meetingMenuItem(const QString& word);
    bool sharingNow();
    bool isOnScreen(const ax::Element& window);
    // Zoom's windows, in the application's order.
    std::vector<ax::Element> windows();

    // --- the element search family. Depth counts from the start element's children (depth 1);
    // the start element itself is never tested; children in order, each before its own
    // descendants; the first hit wins. A null element means none.
    using Match = std::function<bool(const QString& role, const QString& label)>;
    static ax::Element firstElement(const ax::Element& in, qint64 depth, qint64 maxDepth, const Match& match);
    // The same walk for an element of exactly `role` whose AXTitle (never its description)
    // starts with `prefix`.
    static ax::Element huntTitle(
        const ax::Element& in, qint64 depth, qint64 maxDepth, const QString& role, const QString& prefix);

    // --- attribute readers: a failed read, a time-out or a value of another kind is an absent
    // value, never an error.
    static std::vector<ax::Element> axArray(const ax::Value& value);
    static std::vector<ax::Element> childrenOf(const ax::Element& element);
    // A string attribute, or the empty string.
    static QString stringOf(const ax::Element& element, const QString& attribute);
    static QString titleOf(const ax::Element& element);
    static QString roleOf(const ax::Element& element);
    static QString descriptionOf(const ax::Element& element);
    // The description when it is not empty, else the title.
    static QString labelOf(const ax::Element& element);
    // AXValue when it is a string (the empty string stays the empty string).
    static std::optional<QString> valueStr(const ax::Element& element);
    static ax::Element elementOf(const ax::Element& element, const QString& attribute);
    static std::optional<QPointF> pointOf(const ax::Element& element);
    static std::optional<QSizeF> sizeOf(const ax::Element& element);
    // A left click at the element's centre; nothing when it has no position or size.
    void clickCenter(const ax::Element& element);
    static bool press(const ax::Element& element);

    // The form in which two chat-box texts are compared: CRLF and lone CR become LF, then
    // trailing line feeds, spaces and tabs go. Leading white space and inner text stay.
    static QString normalized(const QString& text);
    static QString normalize(const QString& text) { return normalized(text); }

    // --- posting to the chat
    struct ScanResult {
        ax::Element composer;
        qint64 composerDepth = 9999;
        ax::Element sendButton;
        bool recipientOK = false;
        bool sawRecipientRow = false;
    };
    void openChatViaMenu();
    void scanNode(const ax::Element& element, qint64 depth, qint64 maxDepth, const QString& recipient,
        ScanResult& into);

    // --- reading the open chat: never opens, focuses or changes anything; every problem just
    // yields fewer texts.
    QList<RadarText> chatTextsIfOpen();
    void harvestTexts(const ax::Element& element, qint64 depth, QList<RadarText>& into);

    // --- host controls (perform() connects first, then runs one of these)
    // Sets a Host tools checkbox on, off, or (no `desired`) to the opposite of what it shows.
    EngineResult setHostToolsCheckbox(
        const QStringList& labels, std::optional<bool> desired, const QString& name);
    EngineResult shareComputerAudio();
    EngineResult stopShare();
    EngineResult setWhoCanShare(const QString& label);
    ax::Element hostToolsButton(const ax::Element& window);

    // --- polls and livestream, behind the More menu
    EngineResult openPolls();
    EngineResult goLiveCustom();
    ax::Element moreMenuWindow();
    ax::Element openMoreMenu();
    bool pressMoreItem(const QStringList& prefixes);
    ax::Element pollsWindow();

    const SelectorPack& selectors() const { return sel_; }
    const std::optional<platform::RunningApplication>& zoomApplication() const { return zoom_; }
    const ax::Element& applicationElement() const { return appEl_; }

private:
    platform::Desktop& desktop() { return *desktop_; }
    Clock& clock() { return *clock_; }
    bool waitFor(double seconds, const std::function<bool()>& test);
    void activateZoom();
    void pressEscape();
    // Who-can-share steps (zoom_engine_who.cpp).
    ax::Element whoMenu(const ax::Element& window);
    ax::Element securityBox(const ax::Element& window);
    ax::Element advancedList(const ax::Element& window);
    // Set when a marker child decided the search (the entry itself may still be null).
    std::optional<ax::Element> findShareSibling(const ax::Element& element, qint64 depth);
    ax::Element whoMenuItem(const QString& label);
    // Share steps (zoom_engine_share.cpp).
    ax::Element picker();
    ax::Element audioTile();
    ax::Element confirmButton();
    void closePicker();
    // The polls window's marker within a window.
    bool holdsPollsMarker(const ax::Element& window);
    ax::Element submenu();

    SelectorPack sel_;
    std::optional<platform::RunningApplication> zoom_;
    ax::Element appEl_;
    std::shared_ptr<platform::Desktop> desktop_;
    Clock* clock_ = nullptr;
};

} // namespace larkspan
