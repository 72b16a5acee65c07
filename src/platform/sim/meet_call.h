#pragma once

// A simulated Google Meet call in a Chromium-based browser: the browser publishes its page only
// once AXManualAccessibility is set on it; the call's window (and, optionally, another tab's
// window), the in-call controls (leave, chat) that may show up late, the chat toggle that opens
// the side panel with its message box and transcript, and a message box whose paste and Return
// work or are ignored.

#include "platform/sim/selector_words.h"
#include "platform/sim/world.h"

#include <memory>

namespace larkspan::sim {

// A delay is in seconds of virtual time; a negative delay means the change never comes.
struct MeetCallOptions {
    QString browser; // bundle identifier; empty: the first supported browser
    bool meetWindow = true; // false: the browser shows no Meet tab
    bool otherWindow = false; // another tab's window, listed in front of the call's
    QString windowTitle; // empty: "Meet - " and a meeting code
    double inCallDelay = 0; // until the in-call controls show
    bool chatOpen = false;
    bool chatToggle = true;
    bool toggleOutside = false; // the chat button lies outside the window (cannot be clicked safely)
    double panelDelay = 0.3;
    bool pasteWorks = true;
    bool returnPosts = true;
    double postDelay = 0; // from Return until the message posts and the box clears
    bool transcriptShows = true; // a posted message shows in the panel's transcript
    bool transcriptJoinsLines = false; // it shows there with its line breaks as spaces (as Chromium does)
    // The transcript shows each sender's run of posts under a header with their name and the
    // time, in a list labelled as the chat's messages, as Meet lays it out; false: a plain list.
    bool sendersShown = true;
    QStringList messages; // already in the transcript, posted by another participant
    QString draft; // what the host has typed in the chat box and not sent
    bool pageDialog = false; // a dialog of the page is open over it, which hides the page meanwhile
    bool behindAnotherTab = false; // the call's tab is behind another tab of its window
};

class MeetCall {
public:
    static std::shared_ptr<MeetCall> build(
        World& world, const SelectorWords& words, const MeetCallOptions& options);

    ProcessId pid() const { return pid_; }
    // The tags of the elements it may show, for tests and scenario faults to find them by.
    static QStringList tags();
    QStringList posted() const;
    bool chatOpen() const;
    QString composerText() const;

private:
    MeetCall(World& world, SelectorWords words, MeetCallOptions options);
    void showCallControls();
    void toggleChat();
    void openPanel();
    void pressReturn();
    // Adds a post under its sender's header: the last group when it is theirs.
    void showPost(const QString& sender, const QString& text);

    World& world_;
    SelectorWords words_;
    MeetCallOptions options_;
    ProcessId pid_ = 0;
    NodeId window_ = 0;
    NodeId call_ = 0;
    NodeId panel_ = 0;
    NodeId transcript_ = 0;
    NodeId composer_ = 0;
    NodeId lastGroup_ = 0; // the messages of the last sender's group
    QString lastSender_;
    bool panelPending_ = false;
    QStringList posted_;
    // What Returns took from the box that has yet to post, in order: it stays in the box until then.
    QStringList pending_;
};

} // namespace larkspan::sim
