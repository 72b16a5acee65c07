/*
 * Builds a simulated browser with a call in it as nodes of the World, which then reacts through
 * handlers on its nodes and timers in virtual time. build() lays out the windows and schedules
 * showCallControls(), whose chat button runs toggleChat() to open or remove the side panel.
 * openPanel() gives the message box its Return handler, pressReturn(), which posts after a delay
 * and shows the post through showPost(). Node ids kept in the object can outlive their nodes, so
 * several callbacks check for that first.
 */
#include "platform/sim/meet_call.h"

namespace larkspan::sim {

namespace {

const QRectF windowFrame(0, 0, 1400, 900);

// Makes line breaks "\n" and drops blanks from the end, not the start: " hi\r\nyou \n" becomes "
// hi\nyou". A box of blanks comes out empty, which pressReturn() takes as nothing to post.
QString normalizedForPost(QString text)
{
    // The pair goes first; were the lone "\r" replaced before it, one "\r\n" would become two
    // newlines.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (!text.isEmpty()
        && (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char(' '))
            || text.endsWith(QLatin1Char('\t'))))
        text.chop(1);
    return text;
}

} // namespace

MeetCall::MeetCall(World& world, SelectorWords words, MeetCallOptions options)
    : world_(world)
    , words_(std::move(words))
    , options_(std::move(options))
{
}

std::shared_ptr<MeetCall> MeetCall::build(
    World& world, const SelectorWords& words, const MeetCallOptions& options)
{
    std::shared_ptr<MeetCall> m(new MeetCall(world, words, options));
    World::Access access(world);
    // The handlers set up later hold a plain `this`, and buildApplication() drops the returned
    // pointer, so the world is given a share of the object.
    world.keep(m);
    const QString browser = options.browser.isEmpty() ? words.first(QStringLiteral("meet"),
                                QStringLiteral("browserBundleIds"), QStringLiteral("com.google.Chrome"))
                                                      : options.browser;
    m->pid_ = world.addProcess(browser);
    world.install(browser, QStringLiteral("/Applications/Browser.app"));
    const QString callTitle = options.windowTitle.isEmpty()
        ? words.first(
              QStringLiteral("meet"), QStringLiteral("windowTitleContains"), QStringLiteral("Meet - "))
            + QStringLiteral("abc-defg-hij")
        : options.windowTitle;
    // call_ stays 0 in this branch and no controls are scheduled, so options such as chatOpen and
    // inCallDelay have no effect.
    if (options.meetWindow && options.behindAnotherTab) {
        // The window shows the other tab's page and title; the call is only a tab in its strip.
        const QString front = QStringLiteral("Inbox – Mail");
        m->window_ = world.addWindow(m->pid_,
            NodeSpec().withTitle(front).withFrame(windowFrame).withTag(QStringLiteral("meet.window")));
        const NodeId strip = world.add(m->window_, NodeSpec::of(QStringLiteral("AXTabGroup")));
        for (const QString& tab : { callTitle, front })
            world.add(strip, NodeSpec::of(QStringLiteral("AXTab")).withTitle(tab));
    } else if (options.meetWindow) {
        m->window_ = world.addWindow(m->pid_,
            NodeSpec().withTitle(callTitle).withFrame(windowFrame).withTag(QStringLiteral("meet.window")));
        world.add(m->window_, NodeSpec::of(QStringLiteral("AXToolbar")).withFrame(QRectF(0, 0, 1400, 60)));
        // The page: published only once the browser is asked for its full accessibility tree.
        const NodeId web = world.add(m->window_,
            NodeSpec::of(QStringLiteral("AXWebArea")).withFrame(QRectF(0, 60, 1400, 840)).asWebContent());
        m->call_ = world.add(web, NodeSpec::of(QStringLiteral("AXGroup")));
        world.add(m->call_,
            NodeSpec::of(QStringLiteral("AXStaticText"))
                .withValue(ax::Value(QStringLiteral("abc-defg-hij"))));
        // With the dialog there the controls are not scheduled at all, and its button gets no
        // action here, so the call stays without them.
        if (options.pageDialog) {
            const NodeId dialog = world.add(m->window_,
                NodeSpec::of(QStringLiteral("AXWindow"))
                    .withTitle(QStringLiteral("meet.google.com says"))
                    .withFrame(QRectF(500, 100, 400, 160)));
            world.add(dialog,
                NodeSpec::of(QStringLiteral("AXButton"))
                    .withTitle(QStringLiteral("OK"))
                    .withFrame(QRectF(800, 220, 80, 30)));
        } else {
            world.after(options.inCallDelay, [m] { m->showCallControls(); });
        }
    }
    if (options.otherWindow) {
        world.addWindow(m->pid_,
            NodeSpec()
                .withTitle(QStringLiteral("Inbox – Mail"))
                .withFrame(QRectF(100, 100, 1000, 700))
                .withTag(QStringLiteral("meet.otherWindow")));
    }
    return m;
}

void MeetCall::showCallControls()
{
    if (!world_.isAlive(call_))
        return;
    const NodeId controls
        = world_.add(call_, NodeSpec::of(QStringLiteral("AXGroup")).withFrame(QRectF(0, 820, 1400, 80)));
    world_.add(controls,
        NodeSpec::of(QStringLiteral("AXButton"))
            .withDescription(words_.first(
                QStringLiteral("meet"), QStringLiteral("inCallMarkers"), QStringLiteral("Leave call")))
            .withFrame(QRectF(660, 830, 80, 50))
            .withTag(QStringLiteral("meet.leave")));
    if (options_.chatToggle) {
        const QRectF frame = options_.toggleOutside ? QRectF(1480, 830, 50, 50) : QRectF(1300, 830, 50, 50);
        const NodeId toggle = world_.add(controls,
            NodeSpec::of(QStringLiteral("AXButton"))
                .withDescription(words_.first(QStringLiteral("meet"), QStringLiteral("chatToggleLabels"),
                    QStringLiteral("Chat with everyone")))
                .withFrame(frame)
                .withTag(QStringLiteral("meet.chatToggle")));
        world_.update(toggle, [this](Node& n) { n.action = [this] { toggleChat(); }; });
    }
    // Opens at once, without panelDelay. With chatToggle off no button leads to toggleChat(), so
    // this is then the one way to a panel.
    if (options_.chatOpen)
        openPanel();
}

void MeetCall::toggleChat()
{
    if (panel_ && world_.isAlive(panel_)) {
        world_.remove(std::exchange(panel_, 0));
        return;
    }
    if (panelPending_)
        return;
    panelPending_ = true;
    world_.after(options_.panelDelay, [this] { openPanel(); });
}

// Builds the panel afresh from the options, so a reopened one starts with their messages and draft
// again, while posted_ keeps what was sent before.
void MeetCall::openPanel()
{
    panelPending_ = false;
    if (panel_ && world_.isAlive(panel_))
        return;
    panel_ = world_.add(call_,
        NodeSpec::of(QStringLiteral("AXGroup"))
            .withFrame(QRectF(1000, 70, 390, 740))
            .withTag(QStringLiteral("meet.panel")));
    world_.add(
        panel_, NodeSpec::of(QStringLiteral("AXHeading")).withTitle(QStringLiteral("In-call messages")));
    NodeSpec list = NodeSpec::of(QStringLiteral("AXList")).withTag(QStringLiteral("meet.transcript"));
    if (options_.sendersShown)
        list = list.withDescription(words_.first(
            QStringLiteral("meet"), QStringLiteral("messageListLabels"), QStringLiteral("Chat messages")));
    transcript_ = world_.add(panel_, list);
    // The new transcript has no groups yet; cleared, these make the first post start one with its
    // own header.
    lastGroup_ = 0;
    lastSender_.clear();
    for (const QString& m : options_.messages)
        showPost(QStringLiteral("Sam Lee"), m);
    composer_ = world_.add(panel_,
        NodeSpec::of(QStringLiteral("AXTextArea"))
            .withDescription(words_.first(
                QStringLiteral("meet"), QStringLiteral("composerLabels"), QStringLiteral("Send a message")))
            .withValue(ax::Value(options_.draft))
            .withFrame(QRectF(1010, 740, 320, 50))
            .withTag(QStringLiteral("meet.composer")));
    world_.update(composer_, [this](Node& n) {
        n.faults.pasteIgnored = !options_.pasteWorks;
        n.onReturn = [this] { pressReturn(); };
    });
    world_.add(panel_,
        NodeSpec::of(QStringLiteral("AXButton"))
            .withDescription(words_.first(
                QStringLiteral("meet"), QStringLiteral("sendButtonLabels"), QStringLiteral("Send a message")))
            .withFrame(QRectF(1340, 745, 40, 40)));
}

// Takes the box's new text now but posts it after postDelay, so several Returns can be waiting.
// `taken` is the raw text, matched against the box later; `text` is the tidied form that gets
// posted.
void MeetCall::pressReturn()
{
    if (!options_.returnPosts)
        return;
    const auto box = world_.node(composer_);
    if (!box || !box->alive)
        return;
    // A Return while an earlier one's text waits to post takes only what was typed after it.
    QString taken = box->spec.value.string().value_or(QString());
    const QString waiting = pending_.join(QString());
    // With "one" still waiting and "two" typed after it, the box holds "onetwo" and this Return
    // takes "two". A box that no longer starts with the waiting text is taken whole.
    if (taken.startsWith(waiting))
        taken = taken.mid(waiting.size());
    const QString text = normalizedForPost(taken);
    if (text.isEmpty())
        return;
    pending_.append(taken);
    // Kept by value, since closing and reopening the panel before the post would make composer_
    // name a new box that this text did not come from.
    const NodeId composer = composer_;
    world_.after(options_.postDelay, [this, composer, text, taken] {
        // Leaves the queue before the check for a closed box, or text that will not post would go
        // on counting as waiting at later Returns.
        if (!pending_.isEmpty())
            pending_.removeFirst();
        if (!world_.isAlive(composer))
            return;
        posted_.append(text);
        world_.appendTranscript(text);
        if (options_.transcriptShows && world_.isAlive(transcript_)) {
            QString shown = text;
            if (options_.transcriptJoinsLines)
                shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
            showPost(
                words_.first(QStringLiteral("meet"), QStringLiteral("ownSenderNames"), QStringLiteral("You")),
                shown);
        }
        // The posted text leaves the box; what was typed after the Return stays. A box changed
        // otherwise meanwhile is left as it is.
        const auto box = world_.node(composer);
        const QString now = box ? box->spec.value.string().value_or(QString()) : QString();
        if (now.startsWith(taken))
            world_.setValue(composer, ax::Value(now.mid(taken.size())));
    });
}

// A sender's group holds a header (name and time) and an inner group for the posts, which is
// lastGroup_. Two posts by Sam Lee and then one by "You" make two outer groups, the first with two
// posts.
void MeetCall::showPost(const QString& sender, const QString& text)
{
    auto line = [&](NodeId parent, const QString& shown) {
        const NodeId block = world_.add(parent, NodeSpec::of(QStringLiteral("AXGroup")));
        world_.add(block, NodeSpec::of(QStringLiteral("AXStaticText")).withValue(ax::Value(shown)));
    };
    if (!options_.sendersShown) {
        world_.add(transcript_, NodeSpec::of(QStringLiteral("AXStaticText")).withValue(ax::Value(text)));
        return;
    }
    if (!lastGroup_ || !world_.isAlive(lastGroup_) || lastSender_ != sender) {
        const NodeId group = world_.add(transcript_, NodeSpec::of(QStringLiteral("AXGroup")));
        const NodeId header = world_.add(group, NodeSpec::of(QStringLiteral("AXGroup")));
        line(header, sender);
        line(header, QStringLiteral("10:41"));
        lastGroup_ = world_.add(group, NodeSpec::of(QStringLiteral("AXGroup")));
        lastSender_ = sender;
    }
    line(lastGroup_, text);
}

QStringList MeetCall::posted() const
{
    World::Access access(world_);
    return posted_;
}

// False while an opening still waits for panelDelay, since panel_ is set when the panel is built.
bool MeetCall::chatOpen() const
{
    World::Access access(world_);
    return panel_ && world_.isAlive(panel_);
}

// Empty before the first panel is built. Text a Return has taken is still included until its post
// clears it.
QString MeetCall::composerText() const
{
    World::Access access(world_);
    const auto box = world_.node(composer_);
    return box ? box->spec.value.string().value_or(QString()) : QString();
}

} // namespace larkspan::sim

namespace larkspan::sim {

// The same list whatever the options, so a tag here may belong to an element that is not showing.
// applyFault() refuses tags it does not find in such lists, so a new tag above belongs here too.
QStringList MeetCall::tags()
{
    return { QStringLiteral("meet.chatToggle"), QStringLiteral("meet.composer"), QStringLiteral("meet.leave"),
        QStringLiteral("meet.otherWindow"), QStringLiteral("meet.panel"), QStringLiteral("meet.transcript"),
        QStringLiteral("meet.window") };
}

} // namespace larkspan::sim
