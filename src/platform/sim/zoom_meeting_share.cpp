/*
 * Runs screen sharing and the windows reached from the More menu. A share goes from the picker to
 * a chosen tile, a confirm button, and then the sharing toolbar with a stop item in the meeting
 * menu; stopSharing() takes the last two away again. The More menu closes when one of its items is
 * pressed, and the polls window or the livestream submenu follows after its own delay. Delayed
 * steps can find that things have changed since the press, so most of them check a flag or a
 * window id before they act.
 */
#include "platform/sim/zoom_meeting.h"

namespace larkspan::sim {

namespace {

const QRectF pickerFrame(200, 100, 800, 600);

// The action is moved out of a reference capture, so this relies on update() running the lambda
// before it returns.
void setAction(World& world, NodeId id, std::function<void()> action)
{
    world.update(id, [&](Node& n) { n.action = std::move(action); });
}

} // namespace

// --- the share picker: two tabs of tiles, a close button, and a confirm button once a tile is
// chosen

void ZoomMeeting::openPicker()
{
    // Two presses of the Share button within its delay both lead here; the second stops at this
    // check.
    if (picker_ && world_.isAlive(picker_))
        return;
    picker_ = world_.addWindow(pid_,
        NodeSpec()
            .withTitle(words_.first(
                QStringLiteral("share"), QStringLiteral("pickerWindowTitles"), QStringLiteral("Share")))
            .withFrame(pickerFrame)
            .withTag(QStringLiteral("zoom.picker")));
    const NodeId tabs
        = world_.add(picker_, NodeSpec::of(QStringLiteral("AXGroup")).withFrame(QRectF(200, 100, 800, 40)));
    const NodeId basic = world_.add(tabs,
        NodeSpec::of(QStringLiteral("AXButton"))
            .withTitle(QStringLiteral("Basic"))
            .withFrame(QRectF(420, 105, 120, 30)));
    setAction(world_, basic, [this] { showPickerTab(false); });
    const NodeId advanced = world_.add(tabs,
        NodeSpec::of(QStringLiteral("AXButton"))
            .withTitle(words_.first(
                QStringLiteral("share"), QStringLiteral("tabSwitchLabels"), QStringLiteral("Advanced")))
            .withFrame(QRectF(560, 105, 120, 30))
            .withTag(QStringLiteral("zoom.pickerAdvancedTab")));
    setAction(world_, advanced, [this] { showPickerTab(true); });
    const NodeId close = world_.add(picker_,
        NodeSpec::of(QStringLiteral("AXButton"))
            .withDescription(QStringLiteral("close button"))
            .withFrame(QRectF(205, 105, 20, 20))
            .withTag(QStringLiteral("zoom.pickerClose")));
    // The member is zeroed as the window closes, so a confirm step still waiting finds no picker
    // and adds nothing.
    setAction(world_, close, [this] {
        if (picker_)
            world_.closeWindow(std::exchange(picker_, 0));
    });
    // Only this group is emptied when the tab changes. The tabs, the close button and a confirm
    // button hang elsewhere under the picker and survive the switch.
    pickerTabContent_
        = world_.add(picker_, NodeSpec::of(QStringLiteral("AXGroup")).withFrame(QRectF(200, 150, 800, 450)));
    // The content group must exist before this call, which fills it with the basic tab.
    showPickerTab(false);
}

void ZoomMeeting::showPickerTab(bool advanced)
{
    for (NodeId child : world_.children(pickerTabContent_))
        world_.remove(child);
    QStringList tiles = advanced
        ? QStringList { QStringLiteral("Portion of Screen"), QStringLiteral("Video") }
        : QStringList { QStringLiteral("Desktop 1"), QStringLiteral("Whiteboard") };
    const QString audio = words_.first(QStringLiteral("share"), QStringLiteral("computerAudioTilePrefixes"),
        QStringLiteral("Computer Audio"));
    // The audio tile appears on the tab the option names. With "none", or any other word, neither
    // comparison holds and no tab offers it.
    if (options_.audioTileTab == (advanced ? QLatin1String("advanced") : QLatin1String("basic")))
        tiles.append(audio);
    qreal x = 220;
    for (const QString& title : tiles) {
        const bool isAudio = title == audio;
        const NodeId tile = world_.add(pickerTabContent_,
            NodeSpec::of(QStringLiteral("AXButton"))
                .withTitle(title)
                .withFrame(QRectF(x, 200, 160, 120))
                .withTag(isAudio ? QStringLiteral("zoom.audioTile") : QString()));
        // Every tile goes through pressAudioTile(), not just the audio one. The tile pressed last
        // decides sharingAudio_, so changing one's mind before confirming works without a new
        // confirm button.
        setAction(world_, tile, [this, isAudio] {
            sharingAudio_ = isAudio;
            pressAudioTile();
        });
        // Tiles are 160 wide with a step of 180, so three of them start at 220, 400 and 580 with
        // 20 between them.
        x += 180;
    }
}

void ZoomMeeting::pressAudioTile()
{
    world_.after(options_.confirmDelay, [this] {
        // Checked when the delay ends, since the picker may have been closed meanwhile. Looking
        // for the tag keeps repeated tile presses from stacking up confirm buttons.
        if (!picker_ || !world_.isAlive(picker_) || world_.byTag(QStringLiteral("zoom.shareConfirm")))
            return;
        const NodeId confirm = world_.add(picker_,
            NodeSpec::of(QStringLiteral("AXButton"))
                .withTitle(words_.first(QStringLiteral("share"),
                    QStringLiteral("confirmComputerAudioPrefixes"), QStringLiteral("Share")))
                .withFrame(QRectF(880, 650, 100, 30))
                .withTag(QStringLiteral("zoom.shareConfirm")));
        setAction(world_, confirm, [this] { startAudioShare(); });
    });
}

void ZoomMeeting::startAudioShare()
{
    // The picker goes away at the press, while sharing begins only after shareStartDelay; in
    // between, sharing() still says false.
    if (picker_)
        world_.closeWindow(std::exchange(picker_, 0));
    world_.after(options_.shareStartDelay, [this] { startSharing(); });
}

// While sharing, Zoom shows its share toolbar (with a stop button) and a stop item in the
// meeting menu.
void ZoomMeeting::startSharing()
{
    // Guards against a second toolbar window, whose id would overwrite the first and leave that
    // one open after stopSharing().
    if (sharing_)
        return;
    sharing_ = true;
    toolbarWindow_ = world_.addWindow(pid_,
        NodeSpec()
            .withTitle(QStringLiteral("zoom share toolbar window"))
            .withFrame(QRectF(400, 0, 480, 50))
            .withTag(QStringLiteral("zoom.shareToolbar")));
    const NodeId group = world_.add(toolbarWindow_, NodeSpec::of(QStringLiteral("AXGroup")));
    const NodeId stop = world_.add(group,
        NodeSpec::of(QStringLiteral("AXButton"))
            .withTitle(QStringLiteral("Stop Share"))
            .withFrame(QRectF(760, 5, 110, 40))
            .withTag(QStringLiteral("zoom.stopShareButton")));
    // Uses the same delay as the meeting menu's stop item. If both are pressed, the second call
    // finds sharing_ already false and does nothing.
    setAction(world_, stop, [this] { world_.after(options_.shareStopDelay, [this] { stopSharing(); }); });
    setSharingMenuItem(true);
}

void ZoomMeeting::stopSharing()
{
    if (!sharing_)
        return;
    sharing_ = false;
    // Reset along with sharing_, so the last tile choice does not carry over to the next share.
    sharingAudio_ = false;
    if (toolbarWindow_)
        world_.closeWindow(std::exchange(toolbarWindow_, 0));
    setSharingMenuItem(false);
}

// --- the More menu, polls and livestreaming

void ZoomMeeting::openMoreMenu()
{
    moreWindow_ = world_.addWindow(pid_,
        NodeSpec()
            .withTitle(words_.first(
                QStringLiteral("moreMenu"), QStringLiteral("windowTitlePrefixes"), QStringLiteral("More")))
            .withFrame(QRectF(380, 560, 260, 180))
            .withTag(QStringLiteral("zoom.moreMenu")));
    // The action keeps its own copy of the id. It clears moreWindow_ only if that still names this
    // window, so dismissing an older menu does not forget a newer one.
    const NodeId window = moreWindow_;
    world_.update(window, [this, window](Node& n) {
        n.dismissOnEscape = true;
        // Pressing the menu window itself dismisses it.
        n.action = [this, window] {
            world_.closeWindow(window);
            if (moreWindow_ == window)
                moreWindow_ = 0;
        };
    });
    const NodeId group = world_.add(window, NodeSpec::of(QStringLiteral("AXGroup")));
    auto item = [&](const QString& title, qreal y, const QString& tag, std::function<void()> action) {
        const NodeId b = world_.add(group,
            NodeSpec::of(QStringLiteral("AXButton"))
                .withTitle(title)
                .withFrame(QRectF(390, y, 240, 30))
                .withTag(tag));
        // The menu is closed before the item's own action runs, so even an item that does nothing,
        // such as Captions, dismisses it.
        setAction(world_, b, [this, action = std::move(action)] {
            if (moreWindow_)
                world_.closeWindow(std::exchange(moreWindow_, 0));
            action();
        });
    };
    item(QStringLiteral("Captions"), 570, {}, [] {});
    if (options_.polls) {
        item(words_.first(
                 QStringLiteral("moreMenu"), QStringLiteral("pollsItemPrefixes"), QStringLiteral("Polls")),
            610, QStringLiteral("zoom.pollsItem"),
            [this] { world_.after(options_.pollsDelay, [this] { openPolls(); }); });
    }
    if (options_.livestream) {
        item(words_.first(QStringLiteral("moreMenu"), QStringLiteral("livestreamItemPrefixes"),
                 QStringLiteral("Livestream")),
            650, QStringLiteral("zoom.livestreamItem"), [this] {
                // With submenuMisses at 2, the first and second presses count 1 and 2 and return;
                // the third counts 3 and opens the submenu. With 0 the first press already works.
                // The count is never reset, and a missed press still closes the More menu.
                if (++livestreamPresses_ <= options_.submenuMisses)
                    return;
                world_.after(options_.submenuDelay, [this] { openLivestreamSubmenu(); });
            });
    }
}

// The polls window has no title; a launch button tells it apart.
void ZoomMeeting::openPolls()
{
    // Two presses of the polls item can each queue a call; the flag lets only the first add a
    // window.
    if (pollsOpen_)
        return;
    pollsOpen_ = true;
    const NodeId window = world_.addWindow(pid_,
        NodeSpec()
            .withTitle(QString())
            .withFrame(QRectF(300, 100, 600, 500))
            .withTag(QStringLiteral("zoom.pollsWindow")));
    // With pollsOnScreen false the window exists in the tree but is marked as not on screen, and
    // pollsOpen() still reports true.
    world_.update(window, [this](Node& n) { n.onScreen = options_.pollsOnScreen; });
    const NodeId outer = world_.add(window, NodeSpec::of(QStringLiteral("AXGroup")));
    const NodeId inner = world_.add(outer, NodeSpec::of(QStringLiteral("AXGroup")));
    world_.add(inner,
        NodeSpec::of(QStringLiteral("AXStaticText")).withValue(ax::Value(QStringLiteral("Polls/Quizzes"))));
    world_.add(inner,
        NodeSpec::of(QStringLiteral("AXButton"))
            .withTitle(words_.first(
                QStringLiteral("moreMenu"), QStringLiteral("pollsWindowMarkers"), QStringLiteral("Launch")))
            .withFrame(QRectF(700, 540, 120, 30)));
}

void ZoomMeeting::openLivestreamSubmenu()
{
    if (submenu_ && world_.isAlive(submenu_))
        return;
    const QStringList titles = words_.list(QStringLiteral("moreMenu"), QStringLiteral("submenuWindowTitles"));
    // The who-can-share pop-up takes the first title in this list and the submenu takes the
    // second, which keeps them apart. With a single title both share it, and with none this falls
    // back to "submenu".
    submenu_ = world_.addWindow(pid_,
        NodeSpec()
            .withTitle(titles.size() > 1 ? titles.at(1) : titles.value(0, QStringLiteral("submenu")))
            .withFrame(QRectF(640, 640, 320, 90))
            .withTag(QStringLiteral("zoom.livestreamMenu")));
    world_.update(submenu_, [](Node& n) { n.dismissOnEscape = true; });
    const NodeId menu = world_.add(submenu_, NodeSpec::of(QStringLiteral("AXMenu")));
    // This entry has no action or tag; with livestreamCustom off it is all the submenu holds.
    world_.add(menu,
        NodeSpec::of(QStringLiteral("AXMenuItem"))
            .withTitle(QStringLiteral("Live on YouTube"))
            .withFrame(QRectF(645, 645, 310, 30)));
    if (options_.livestreamCustom) {
        const NodeId custom = world_.add(menu,
            NodeSpec::of(QStringLiteral("AXMenuItem"))
                .withTitle(
                    words_.first(QStringLiteral("moreMenu"), QStringLiteral("livestreamCustomPrefixes"),
                        QStringLiteral("Custom Live Streaming Service")))
                .withFrame(QRectF(645, 680, 310, 30))
                .withTag(QStringLiteral("zoom.livestreamCustom")));
        // The submenu stays open until liveCloseDelay has passed; it then closes in the same step
        // that marks the livestream as started.
        setAction(world_, custom,
            [this] { world_.after(options_.liveCloseDelay, [this] { startCustomLivestream(); }); });
    }
}

void ZoomMeeting::startCustomLivestream()
{
    // The submenu may never have been recorded or may already be forgotten, so it is closed only
    // when an id is held; live_ is set either way.
    if (submenu_)
        world_.closeWindow(std::exchange(submenu_, 0));
    live_ = true;
}

} // namespace larkspan::sim
