#pragma once

// A simulated Zoom desktop application in a meeting: its menu bar with the meeting menu, the
// meeting window with its toolbar (Host tools, Share, More), the chat window, the Host tools
// panel with the advanced sharing options and the who-can-share pop-up, the share picker and the
// toolbar shown while sharing, the More menu, the polls window and the livestream submenu.
// Every word comes from the compatibility data; the few the engines hold themselves ("close
// button", "share toolbar", "Host only", "All participants") are shown as they expect.

#include "platform/sim/selector_words.h"
#include "platform/sim/world.h"

#include <memory>
#include <QStringList>

namespace larkspan::sim {

struct ZoomChatMessage {
    QString sender;
    QString to;
    QString text;
};

// Each variant the engines must handle. A delay is in seconds of virtual time; a negative delay
// means the change never comes.
struct ZoomMeetingOptions {
    bool meetingLive = true; // false: Zoom runs with no meeting
    bool meetingMenu = true; // the menu bar shows the meeting menu (else only the window tells)
    // Chat
    bool chatOpen = false;
    bool chatMenuItem = true; // the menu offers a command that opens the chat
    double chatOpenDelay = 0.4;
    QString recipient; // what the chat's "To:" row shows; empty: the first "everyone" word
    bool recipientRow = true; // false: a one-to-one chat with no "To:" row
    bool composer = true;
    bool composerDeep = false; // the chat box sits below the quick scan's depth
    bool sendButton = true;
    double sendDelay = 0; // from the Send press until the message posts and the box clears
    QString draft; // what the host had typed in the chat box
    QList<ZoomChatMessage> messages;
    int messageDepth = 0; // depth of message bodies; 0: one below depths.composerMax
    // Host tools
    bool host = true; // false: no Host tools button
    double hostToolsDelay = 0.2;
    bool waitingRoom = false;
    bool locked = false;
    QString checkboxValues = QStringLiteral("number"); // "number", "boolean" or "string"
    double checkboxDelay = 0; // a pressed checkbox changes after this
    QString whoCanShare; // the current choice; empty: everyone
    bool whoCanShareShowing = false; // the pop-up already shows when an action starts
    double whoCanShareDelay = 0;
    // Sharing
    bool sharing = false;
    bool stopShareMenuItem = true; // while sharing, the meeting menu offers a stop item
    double pickerDelay = 0.5;
    QString audioTileTab = QStringLiteral("basic"); // "basic", "advanced" or "none"
    double confirmDelay = 0;
    double shareStartDelay = 0.6;
    double shareStopDelay = 0.4;
    // More menu
    bool moreMenu = true;
    double moreMenuDelay = 0.2;
    bool polls = true;
    bool pollsOpen = false;
    bool pollsOnScreen = true;
    double pollsDelay = 0.8;
    bool livestream = true;
    bool livestreamCustom = true;
    double submenuDelay = 0.3;
    int submenuMisses = 0; // the first N livestream presses show no submenu
    double liveCloseDelay = 0.3;
};

class ZoomMeeting {
public:
    // Adds the Zoom process and its interface to the world.
    static std::shared_ptr<ZoomMeeting> build(
        World& world, const SelectorWords& words, const ZoomMeetingOptions& options);

    ProcessId pid() const { return pid_; }
    // The tags of the elements it may show, for tests and scenario faults to find them by.
    static QStringList tags();

    // What the meeting's state is now, as a host would see it.
    bool waitingRoom() const;
    bool locked() const;
    bool sharing() const;
    bool sharingAudio() const;
    QString whoCanShare() const;
    bool pollsOpen() const;
    bool livestreamStarted() const;
    bool chatOpen() const;
    QStringList posted() const; // messages the host posted, in order
    QString composerText() const;

    // Someone in the meeting posts to the chat.
    void receive(const ZoomChatMessage& message);

private:
    ZoomMeeting(World& world, SelectorWords words, ZoomMeetingOptions options);
    void buildMenuBar();
    void buildMeetingWindow();
    void buildToolbar();
    void addMenuItem(NodeId menu, const QString& title, const QString& tag, std::function<void()> action);
    void setSharingMenuItem(bool on);

    // Chat (zoom_meeting.cpp)
    void openChat();
    void addChatRow(const ZoomChatMessage& message);
    void pressSend();

    // Host tools (zoom_meeting_host.cpp)
    void toggleHostTools();
    void showHostToolsContent();
    void showAdvanced();
    void showWhoCanShare();
    void openWhoCanShareMenu();
    void chooseWhoCanShare(const QString& label);
    void toggleCheckbox(bool* state, NodeId box);
    ax::Value checkboxValue(bool on) const;
    void clearPanel();

    // Sharing, the More menu, polls and livestream (zoom_meeting_share.cpp)
    void openPicker();
    void showPickerTab(bool advanced);
    void pressAudioTile();
    void startAudioShare();
    void startSharing();
    void stopSharing();
    void openMoreMenu();
    void openPolls();
    void openLivestreamSubmenu();
    void startCustomLivestream();

    World& world_;
    SelectorWords words_;
    ZoomMeetingOptions options_;
    ProcessId pid_ = 0;
    NodeId meetingMenu_ = 0;
    NodeId meetingWindow_ = 0;
    NodeId content_ = 0;
    NodeId panel_ = 0; // the Host tools panel while open
    NodeId chatWindow_ = 0;
    NodeId composerNode_ = 0;
    NodeId messageList_ = 0;
    NodeId picker_ = 0;
    NodeId pickerTabContent_ = 0;
    NodeId toolbarWindow_ = 0;
    NodeId stopMenuItem_ = 0;
    NodeId moreWindow_ = 0;
    NodeId whoMenuWindow_ = 0;
    NodeId whoButton_ = 0;
    NodeId submenu_ = 0;
    bool waitingRoom_ = false;
    bool locked_ = false;
    bool sharing_ = false;
    bool sharingAudio_ = false;
    QString whoCanShare_;
    bool pollsOpen_ = false;
    bool live_ = false;
    int livestreamPresses_ = 0;
    QStringList posted_;
    bool chatPending_ = false;
};

} // namespace larkspan::sim
