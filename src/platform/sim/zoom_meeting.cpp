/*
 * Builds a simulated Zoom as nodes in a World, where pressing a node runs the action stored on it.
 * build() adds the process, the menu bar and the meeting window, then opens whatever the options
 * say is already showing; later changes come from those actions, mostly through world_.after()
 * with a delay from the options. Node ids are kept in members with 0 for none, and an id can
 * outlive its node, so handlers also ask isAlive() before relying on one. Public calls take a
 * World::Access before reading or changing members, while the private methods take none themselves
 * and leave that to whoever runs them.
 */
#include "platform/sim/zoom_meeting.h"

namespace larkspan::sim {

namespace {

// Splits on single spaces, so a double space yields an empty part that goes through capitalized()
// as well and keeps its place when the parts are joined again.
QString titleCase(const QString& words)
{
    QStringList parts = words.split(QLatin1Char(' '));
    for (QString& part : parts)
        part = capitalized(part);
    return parts.join(QLatin1Char(' '));
}

// The chat window starts at x 1300, 20 past the meeting window's right edge at 1280, so the two
// never overlap. Frames of child nodes are written in these same coordinates, not relative to
// their parent.
const QRectF meetingFrame(0, 0, 1280, 800);
const QRectF chatFrame(1300, 0, 360, 800);

} // namespace

ZoomMeeting::ZoomMeeting(World& world, SelectorWords words, ZoomMeetingOptions options)
    : world_(world)
    , words_(std::move(words))
    , options_(std::move(options))
{
}

std::shared_ptr<ZoomMeeting> ZoomMeeting::build(
    World& world, const SelectorWords& words, const ZoomMeetingOptions& options)
{
    // The constructor is private, so std::make_shared could not reach it; a static member can call
    // new directly.
    std::shared_ptr<ZoomMeeting> z(new ZoomMeeting(world, words, options));
    World::Access access(world);
    // Actions and delayed callbacks capture a bare this, so the object must live for as long as
    // the world may run them. That is why the world is handed a shared pointer and does not depend
    // on the caller keeping the returned one.
    world.keep(z);
    // The pid has to be known before the builders below run, since the menu bar and each window
    // are attached to it.
    z->pid_ = world.addProcess(
        words.text(QStringLiteral("zoom"), QStringLiteral("bundleId"), QStringLiteral("us.zoom.xos")));
    world.install(world.process(z->pid_)->bundleId, QStringLiteral("/Applications/zoom.us.app"));
    // These members hold the live state from here on. Actions change them and leave options_ as it
    // was given.
    z->waitingRoom_ = options.waitingRoom;
    z->locked_ = options.locked;
    // An empty choice takes the same "whoEveryone" word that openWhoCanShareMenu() puts on its
    // item, so the starting label equals the one a later choice would store.
    z->whoCanShare_ = options.whoCanShare.isEmpty() ? words.first(QStringLiteral("hostTools"),
                          QStringLiteral("whoEveryone"), QStringLiteral("All participants"))
                                                    : options.whoCanShare;
    // Both builders come before the starting state: startSharing() hangs its stop item on
    // meetingMenu_, and the Host tools panel needs content_ as its parent.
    z->buildMenuBar();
    z->buildMeetingWindow();
    // Without a live meeting the chat, sharing, polls and pop-up options have no effect. With one,
    // the methods are called directly and not through their delays, so everything is in place when
    // build() returns.
    if (options.meetingLive) {
        if (options.chatOpen)
            z->openChat();
        if (options.sharing)
            z->startSharing();
        if (options.pollsOpen)
            z->openPolls();
        // The panel is added by hand because showAdvanced() returns early without one. The order
        // matters too: showWhoCanShare() looks for the entry that showAdvanced() adds and does
        // nothing if it is absent.
        if (options.whoCanShareShowing) {
            z->panel_ = world.add(z->content_,
                NodeSpec::of(QStringLiteral("AXGroup"))
                    .withFrame(QRectF(140, 380, 400, 350))
                    .withTag(QStringLiteral("zoom.hostToolsPanel")));
            z->showAdvanced();
            z->showWhoCanShare();
        }
    }
    return z;
}

// The action is installed in a second step, after the node exists. It is moved out of a reference
// capture, which relies on update() calling the lambda before it returns. No id is handed back, so
// a caller that needs one finds the item by its tag.
void ZoomMeeting::addMenuItem(
    NodeId menu, const QString& title, const QString& tag, std::function<void()> action)
{
    const NodeId item
        = world_.add(menu, NodeSpec::of(QStringLiteral("AXMenuItem")).withTitle(title).withTag(tag));
    world_.update(item, [&](Node& n) { n.action = std::move(action); });
}

void ZoomMeeting::buildMenuBar()
{
    const NodeId bar = world_.menuBar(pid_);
    const NodeId appItem
        = world_.add(bar, NodeSpec::of(QStringLiteral("AXMenuBarItem")).withTitle(QStringLiteral("zoom.us")));
    const NodeId appMenu = world_.add(appItem, NodeSpec::of(QStringLiteral("AXMenu")));
    addMenuItem(appMenu, QStringLiteral("About Zoom"), {}, [] {});
    // Leaving here keeps meetingMenu_ at 0, which setSharingMenuItem() reads as having no menu to
    // put a stop item in.
    if (!options_.meetingLive || !options_.meetingMenu)
        return;
    const NodeId meetingItem = world_.add(bar,
        NodeSpec::of(QStringLiteral("AXMenuBarItem"))
            .withTitle(words_.first(
                QStringLiteral("zoom"), QStringLiteral("meetingMenuTitles"), QStringLiteral("Meeting")))
            .withTag(QStringLiteral("zoom.meetingMenu")));
    meetingMenu_ = world_.add(meetingItem, NodeSpec::of(QStringLiteral("AXMenu")));
    addMenuItem(meetingMenu_, QStringLiteral("Mute Audio"), {}, [] {});
    if (options_.chatMenuItem) {
        // The title is made of an opening word and the word the item must contain; the fallbacks
        // "show" and "chat" are joined as "Show Chat".
        const QString title = capitalized(words_.first(QStringLiteral("chat"),
                                  QStringLiteral("chatMenuOpenWords"), QStringLiteral("show")))
            + QLatin1Char(' ')
            + capitalized(words_.first(
                QStringLiteral("chat"), QStringLiteral("chatMenuMustContain"), QStringLiteral("chat")));
        addMenuItem(meetingMenu_, title, QStringLiteral("zoom.showChatItem"), [this] {
            // An open chat is only raised, so choosing the item again never builds a second
            // window.
            if (chatWindow_ && world_.isAlive(chatWindow_)) {
                world_.raise(chatWindow_);
                return;
            }
            // While an opening is on its way, further presses are ignored. openChat() clears the
            // flag; with a negative delay it never runs, so the flag stays set and the chat stays
            // shut.
            if (chatPending_)
                return;
            chatPending_ = true;
            world_.after(options_.chatOpenDelay, [this] { openChat(); });
        });
    }
}

void ZoomMeeting::buildMeetingWindow()
{
    // The title is what tells a running meeting from an idle Zoom, which shows plain "Zoom" and
    // gets no toolbar.
    const QString title = options_.meetingLive ? words_.first(QStringLiteral("zoom"),
                              QStringLiteral("meetingWindowPrefixes"), QStringLiteral("Zoom Meeting"))
                                               : QStringLiteral("Zoom");
    meetingWindow_ = world_.addWindow(pid_,
        NodeSpec().withTitle(title).withFrame(meetingFrame).withTag(QStringLiteral("zoom.meetingWindow")));
    content_ = world_.add(meetingWindow_, NodeSpec::of(QStringLiteral("AXGroup")));
    world_.add(content_,
        NodeSpec::of(QStringLiteral("AXStaticText")).withValue(ax::Value(QStringLiteral("Gallery View"))));
    if (options_.meetingLive)
        buildToolbar();
}

void ZoomMeeting::buildToolbar()
{
    const NodeId bar
        = world_.add(content_, NodeSpec::of(QStringLiteral("AXGroup")).withFrame(QRectF(0, 740, 1280, 60)));
    // Buttons are 100 wide and placed at x 20, 140, 260 and 380, leaving 20 between them. The
    // positions are fixed, so an omitted button leaves a gap and the others do not move.
    auto button = [&](const QString& title, qreal x, const QString& tag, std::function<void()> action) {
        const NodeId b = world_.add(bar,
            NodeSpec::of(QStringLiteral("AXButton"))
                .withTitle(title)
                .withFrame(QRectF(x, 745, 100, 50))
                .withTag(tag));
        world_.update(b, [&](Node& n) { n.action = std::move(action); });
    };
    button(QStringLiteral("Mute"), 20, {}, [] {});
    if (options_.host) {
        // No delay is applied here because toggleHostTools() closes the panel at once and delays
        // only the opening.
        button(words_.first(QStringLiteral("hostTools"), QStringLiteral("buttonPrefixes"),
                   QStringLiteral("Host tools")),
            140, QStringLiteral("zoom.hostToolsButton"), [this] { toggleHostTools(); });
    }
    button(
        words_.first(QStringLiteral("share"), QStringLiteral("shareButtonLabels"), QStringLiteral("Share")),
        260, QStringLiteral("zoom.shareButton"), [this] {
            // This looks at the moment of the press. Two presses within the delay both get past
            // it, and openPicker() checks again so that only one picker appears.
            if (picker_ && world_.isAlive(picker_))
                return;
            world_.after(options_.pickerDelay, [this] { openPicker(); });
        });
    if (options_.moreMenu) {
        button(words_.first(
                   QStringLiteral("moreMenu"), QStringLiteral("buttonPrefixes"), QStringLiteral("More")),
            380, QStringLiteral("zoom.moreButton"), [this] {
                if (moreWindow_ && world_.isAlive(moreWindow_))
                    return;
                world_.after(options_.moreMenuDelay, [this] { openMoreMenu(); });
            });
    }
}

void ZoomMeeting::setSharingMenuItem(bool on)
{
    // The old item goes first whatever on says, so there is at most one stop item and turning it
    // on twice replaces it.
    if (stopMenuItem_) {
        world_.remove(stopMenuItem_);
        stopMenuItem_ = 0;
    }
    // With no meeting menu, or with the option off, stopMenuItem_ stays 0 and the toolbar's stop
    // button is the one way left to end sharing.
    if (!on || !meetingMenu_ || !options_.stopShareMenuItem)
        return;
    const QString title = titleCase(words_.first(
        QStringLiteral("share"), QStringLiteral("stopShareMenuItemContains"), QStringLiteral("stop share")));
    addMenuItem(meetingMenu_, title, QStringLiteral("zoom.stopShareItem"),
        [this] { world_.after(options_.shareStopDelay, [this] { stopSharing(); }); });
    // addMenuItem() returns no id, so the item is looked up by tag. The dereference relies on the
    // item having just been added, and the removal above keeps an earlier one from being found
    // instead.
    stopMenuItem_ = *world_.byTag(QStringLiteral("zoom.stopShareItem"));
}

// --- chat

void ZoomMeeting::openChat()
{
    // Cleared before the early return, so the menu item is usable again even when the chat turned
    // out to be open already.
    chatPending_ = false;
    if (chatWindow_ && world_.isAlive(chatWindow_))
        return;
    const QString title = QStringLiteral("Meeting ")
        + capitalized(words_.first(
            QStringLiteral("zoom"), QStringLiteral("chatWindowTitleContains"), QStringLiteral("chat")));
    chatWindow_ = world_.addWindow(
        pid_, NodeSpec().withTitle(title).withFrame(chatFrame).withTag(QStringLiteral("zoom.chatWindow")));
    const NodeId split
        = world_.add(chatWindow_, NodeSpec::of(QStringLiteral("AXSplitGroup")).withFrame(chatFrame));

    // The message list sits deep: bodies are text areas below the depth the engines treat as the
    // host's own chat box, and senders' headers are static texts beside them.
    const int composerMax = words_.integer(QStringLiteral("depths"), QStringLiteral("composerMax"), 6);
    // Depth counts from the window as 0. With composerMax 6 the bodies belong at 7: split group 1,
    // scroll area 2, three groups at 3 to 5, row 6, body 7. The minimum of 4 is the shallowest
    // this layout allows, with no extra group and the rows directly in the scroll area.
    const int bodyDepth = std::max(4, options_.messageDepth > 0 ? options_.messageDepth : composerMax + 1);
    NodeId list = world_.add(
        split, NodeSpec::of(QStringLiteral("AXScrollArea")).withFrame(QRectF(1300, 0, 360, 680)));
    for (int depth = 3; depth <= bodyDepth - 2; ++depth)
        list = world_.add(list, NodeSpec::of(QStringLiteral("AXGroup")));
    messageList_ = list;
    world_.update(messageList_, [](Node& n) { n.spec.tag = QStringLiteral("zoom.messageList"); });

    const NodeId compose
        = world_.add(split, NodeSpec::of(QStringLiteral("AXGroup")).withFrame(QRectF(1300, 680, 360, 120)));
    if (options_.recipientRow) {
        const QString recipient = options_.recipient.isEmpty() ? words_.first(QStringLiteral("chat"),
                                      QStringLiteral("recipientEveryoneVariants"), QStringLiteral("Everyone"))
                                                               : options_.recipient;
        world_.add(compose,
            NodeSpec::of(QStringLiteral("AXStaticText"))
                .withValue(ax::Value(words_.first(
                    QStringLiteral("chat"), QStringLiteral("recipientLabelVariants"), QStringLiteral("To:"))))
                .withFrame(QRectF(1310, 685, 30, 20)));
        const NodeId popup = world_.add(compose,
            NodeSpec::of(QStringLiteral("AXPopUpButton"))
                .withFrame(QRectF(1345, 685, 150, 20))
                .withTag(QStringLiteral("zoom.recipient")));
        // pressSend() reads the recipient from the pop-up's first child, so this text has to stay
        // first.
        world_.add(popup, NodeSpec::of(QStringLiteral("AXStaticText")).withValue(ax::Value(recipient)));
    }
    if (options_.composer) {
        NodeId holder = compose;
        if (options_.composerDeep) {
            // The compose group is at depth 2. With scanFast 4 the loop adds groups at 3, 4 and 5,
            // which puts the box at 6; without composerDeep it sits at 3.
            const int scanFast = words_.integer(QStringLiteral("depths"), QStringLiteral("scanFast"), 4);
            for (int depth = 3; depth <= scanFast + 1; ++depth)
                holder = world_.add(holder, NodeSpec::of(QStringLiteral("AXGroup")));
        }
        composerNode_ = world_.add(holder,
            NodeSpec::of(words_.first(QStringLiteral("chat"), QStringLiteral("composerRoles"),
                             QStringLiteral("AXTextArea")))
                .withValue(ax::Value(options_.draft))
                .withFrame(QRectF(1310, 710, 270, 80))
                .withTag(QStringLiteral("zoom.composer"))
                .settable());
    }
    if (options_.sendButton) {
        const NodeId send = world_.add(compose,
            NodeSpec::of(QStringLiteral("AXButton"))
                .withTitle(words_.first(
                    QStringLiteral("chat"), QStringLiteral("sendButtonLabels"), QStringLiteral("Send")))
                .withFrame(QRectF(1590, 750, 60, 30))
                .withTag(QStringLiteral("zoom.sendButton")));
        world_.update(send, [this](Node& n) { n.action = [this] { pressSend(); }; });
    }
    // Each time the window is built, the list starts from the messages in the options.
    for (const auto& m : options_.messages)
        addChatRow(m);
}

void ZoomMeeting::addChatRow(const ZoomChatMessage& message)
{
    // With no chat window there is no list to add to, and the message is dropped without being
    // queued.
    if (!messageList_ || !world_.isAlive(messageList_))
        return;
    const NodeId row = world_.add(messageList_, NodeSpec::of(QStringLiteral("AXGroup")));
    // The header joins sender, marker and recipient, so with the fallback marker it reads like "Me
    // to Everyone".
    const QString marker
        = words_.first(QStringLiteral("radar"), QStringLiteral("headerContains"), QStringLiteral(" to "));
    world_.add(row,
        NodeSpec::of(QStringLiteral("AXStaticText"))
            .withValue(ax::Value(message.sender + marker + message.to)));
    // Bodies take the same role as the composer, which leaves depth, and not role, to tell them
    // apart.
    world_.add(row,
        NodeSpec::of(words_.first(QStringLiteral("chat"), QStringLiteral("composerRoles"),
                         QStringLiteral("AXTextArea")))
            .withValue(ax::Value(message.text)));
}

void ZoomMeeting::receive(const ZoomChatMessage& message)
{
    World::Access access(world_);
    addChatRow(message);
}

void ZoomMeeting::pressSend()
{
    // The box may be missing because the options left it out or the chat was closed; the press
    // then does nothing.
    const auto box = world_.node(composerNode_);
    if (!box || !box->alive)
        return;
    // The text is taken at the press, so typing during the delay does not change what is posted,
    // though the box is still emptied afterwards. Blank text is ignored, while other text is
    // posted with its surrounding spaces.
    const QString text = box->spec.value.string().value_or(QString());
    if (text.trimmed().isEmpty())
        return;
    // The id is copied because composerNode_ changes when the chat is reopened. If the box that
    // was pressed for is gone when the delay ends, nothing is posted.
    const NodeId composer = composerNode_;
    world_.after(options_.sendDelay, [this, composer, text] {
        if (!world_.isAlive(composer))
            return;
        posted_.append(text);
        const auto recipient = world_.byTag(QStringLiteral("zoom.recipient"));
        // This stands when the recipient row is left out, or when its text holds no string.
        QString to = QStringLiteral("Everyone");
        if (recipient && !world_.children(*recipient).empty())
            to = world_.node(world_.children(*recipient).front())->spec.value.string().value_or(to);
        addChatRow({ QStringLiteral("Me"), to, text });
        world_.appendTranscript(text);
        world_.setValue(composer, ax::Value(QString()));
    });
}

// --- state

bool ZoomMeeting::waitingRoom() const
{
    World::Access access(world_);
    return waitingRoom_;
}

bool ZoomMeeting::locked() const
{
    World::Access access(world_);
    return locked_;
}

bool ZoomMeeting::sharing() const
{
    World::Access access(world_);
    return sharing_;
}

bool ZoomMeeting::sharingAudio() const
{
    World::Access access(world_);
    // Choosing a tile in the picker sets sharingAudio_ before any share has begun, so the flag
    // counts only together with sharing_.
    return sharing_ && sharingAudio_;
}

QString ZoomMeeting::whoCanShare() const
{
    World::Access access(world_);
    return whoCanShare_;
}

bool ZoomMeeting::pollsOpen() const
{
    World::Access access(world_);
    return pollsOpen_;
}

bool ZoomMeeting::livestreamStarted() const
{
    World::Access access(world_);
    return live_;
}

bool ZoomMeeting::chatOpen() const
{
    World::Access access(world_);
    // chatWindow_ is not reset when the window goes away, so a non-zero id alone does not mean the
    // chat is open.
    return chatWindow_ && world_.isAlive(chatWindow_);
}

QStringList ZoomMeeting::posted() const
{
    World::Access access(world_);
    return posted_;
}

QString ZoomMeeting::composerText() const
{
    World::Access access(world_);
    const auto box = world_.node(composerNode_);
    // An empty result can mean no box, an empty box or a value that is not a string; chatOpen()
    // helps to tell these apart.
    return box ? box->spec.value.string().value_or(QString()) : QString();
}

} // namespace larkspan::sim

namespace larkspan::sim {

// Kept by hand, in alphabetical order: a tag newly given to a node has to be added here as well.
// Which of them can be found at a given moment depends on the options and on what is open.
QStringList ZoomMeeting::tags()
{
    return { QStringLiteral("zoom.advancedListMarker"), QStringLiteral("zoom.advancedShareEntry"),
        QStringLiteral("zoom.advancedTab"), QStringLiteral("zoom.audioTile"),
        QStringLiteral("zoom.backButton"), QStringLiteral("zoom.chatWindow"), QStringLiteral("zoom.composer"),
        QStringLiteral("zoom.hostToolsButton"), QStringLiteral("zoom.hostToolsPanel"),
        QStringLiteral("zoom.livestreamCustom"), QStringLiteral("zoom.livestreamItem"),
        QStringLiteral("zoom.livestreamMenu"), QStringLiteral("zoom.lockCheckbox"),
        QStringLiteral("zoom.meetingMenu"), QStringLiteral("zoom.meetingWindow"),
        QStringLiteral("zoom.messageList"), QStringLiteral("zoom.moreButton"),
        QStringLiteral("zoom.moreMenu"), QStringLiteral("zoom.picker"),
        QStringLiteral("zoom.pickerAdvancedTab"), QStringLiteral("zoom.pickerClose"),
        QStringLiteral("zoom.pollsItem"), QStringLiteral("zoom.pollsWindow"),
        QStringLiteral("zoom.recipient"), QStringLiteral("zoom.sendButton"),
        QStringLiteral("zoom.shareButton"), QStringLiteral("zoom.shareConfirm"),
        QStringLiteral("zoom.shareToolbar"), QStringLiteral("zoom.showChatItem"),
        QStringLiteral("zoom.stopShareButton"), QStringLiteral("zoom.stopShareItem"),
        QStringLiteral("zoom.waitingRoomCheckbox"), QStringLiteral("zoom.whoCanShare"),
        QStringLiteral("zoom.whoCanShareMenu"), QStringLiteral("zoom.whoEveryone"),
        QStringLiteral("zoom.whoHostOnly") };
}

} // namespace larkspan::sim
