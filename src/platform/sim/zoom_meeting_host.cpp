/*
 * Runs the Host tools panel, which lives inside the meeting window, and the who-can-share pop-up,
 * which is a window of its own. The panel has two pages that share panel_: each page empties it
 * and builds itself anew from the current members, so a change made earlier shows when a page
 * comes back. Control goes from the toolbar button to the first page, on to the advanced page,
 * then to the who-can-share button and its menu, whose choice is written back into whoCanShare_
 * and the button's title.
 */
#include "platform/sim/zoom_meeting.h"

namespace larkspan::sim {

namespace {
// ZoomMeeting::build() writes out the same rectangle for a panel that is already showing, so the
// two have to change together.
const QRectF panelFrame(140, 380, 400, 350);
}

// A checked box reads as true, "1" or 1 depending on the option. Any word other than "boolean" and
// "string" gives the number form.
ax::Value ZoomMeeting::checkboxValue(bool on) const
{
    if (options_.checkboxValues == QLatin1String("boolean"))
        return ax::Value(on);
    if (options_.checkboxValues == QLatin1String("string"))
        return ax::Value(on ? QStringLiteral("1") : QStringLiteral("0"));
    return ax::Value(on ? 1 : 0);
}

// Empties the panel but keeps the panel node, so a page can be swapped without the panel closing.
void ZoomMeeting::clearPanel()
{
    if (!panel_)
        return;
    for (NodeId child : world_.children(panel_))
        world_.remove(child);
    // The who-can-share button went with the children. Forgetting its id lets showWhoCanShare()
    // add a new one next time.
    whoButton_ = 0;
}

// The Host tools button opens and closes the panel; it opens on its first page.
void ZoomMeeting::toggleHostTools()
{
    // Closing happens at once, while opening waits for hostToolsDelay.
    if (panel_ && world_.isAlive(panel_)) {
        world_.remove(panel_);
        panel_ = 0;
        whoButton_ = 0;
        // The pop-up is not a child of the panel, so removing the panel would leave it behind. The
        // member is already 0 by the time closeWindow() runs.
        if (whoMenuWindow_)
            world_.closeWindow(std::exchange(whoMenuWindow_, 0));
        return;
    }
    auto open = [this] {
        // Two presses during the delay queue two openings; the second finds the panel alive and
        // leaves it alone.
        if (panel_ && world_.isAlive(panel_))
            return;
        panel_ = world_.add(content_,
            NodeSpec::of(QStringLiteral("AXGroup"))
                .withFrame(panelFrame)
                .withTag(QStringLiteral("zoom.hostToolsPanel")));
        showHostToolsContent();
    };
    world_.after(options_.hostToolsDelay, open);
}

void ZoomMeeting::showHostToolsContent()
{
    clearPanel();
    // The state is passed as a pointer to a member, so the box shows the value as it is now and a
    // later press flips the member itself, not a copy.
    auto box = [&](const QString& label, bool* state, qreal y, const QString& tag) {
        const NodeId b = world_.add(panel_,
            NodeSpec::of(QStringLiteral("AXCheckBox"))
                .withTitle(label)
                .withValue(checkboxValue(*state))
                .withFrame(QRectF(150, y, 300, 30))
                .withTag(tag));
        world_.update(
            b, [this, state, b](Node& n) { n.action = [this, state, b] { toggleCheckbox(state, b); }; });
    };
    box(words_.first(
            QStringLiteral("hostTools"), QStringLiteral("lockCheckbox"), QStringLiteral("Lock Meeting")),
        &locked_, 390, QStringLiteral("zoom.lockCheckbox"));
    box(words_.first(QStringLiteral("hostTools"), QStringLiteral("waitingRoomCheckbox"),
            QStringLiteral("Enable Waiting Room")),
        &waitingRoom_, 430, QStringLiteral("zoom.waitingRoomCheckbox"));
    const NodeId tab = world_.add(panel_,
        NodeSpec::of(QStringLiteral("AXButton"))
            .withTitle(words_.first(QStringLiteral("hostTools"), QStringLiteral("advancedTabLabels"),
                QStringLiteral("Advanced Sharing Options…")))
            .withFrame(QRectF(150, 480, 300, 30))
            .withTag(QStringLiteral("zoom.advancedTab")));
    world_.update(tab, [this](Node& n) { n.action = [this] { showAdvanced(); }; });
}

void ZoomMeeting::toggleCheckbox(bool* state, NodeId box)
{
    // The state flips when the delay ends, even if the page has been left by then; only the update
    // of the vanished box is skipped, and the next build of the page shows the new value. Two
    // presses within the delay flip it twice and end where they began.
    world_.after(options_.checkboxDelay, [this, state, box] {
        *state = !*state;
        if (world_.isAlive(box))
            world_.setValue(box, checkboxValue(*state));
    });
}

// The advanced sharing options: a back button and a list whose first button marks it, with the
// entry that reveals who may share.
void ZoomMeeting::showAdvanced()
{
    if (!panel_ || !world_.isAlive(panel_))
        return;
    clearPanel();
    const NodeId back = world_.add(panel_,
        NodeSpec::of(QStringLiteral("AXButton"))
            .withTitle(words_.first(
                QStringLiteral("hostTools"), QStringLiteral("backButtonPrefixes"), QStringLiteral("Back")))
            .withFrame(QRectF(150, 390, 80, 30))
            .withTag(QStringLiteral("zoom.backButton")));
    world_.update(back, [this](Node& n) { n.action = [this] { showHostToolsContent(); }; });
    const NodeId list
        = world_.add(panel_, NodeSpec::of(QStringLiteral("AXGroup")).withFrame(QRectF(150, 430, 380, 290)));
    // The buttons in this list carry their words in the description and have no title, unlike the
    // back button and the first page's controls.
    world_.add(list,
        NodeSpec::of(QStringLiteral("AXButton"))
            .withDescription(words_.first(QStringLiteral("hostTools"), QStringLiteral("advancedListMarker"),
                QStringLiteral("Advanced Sharing Options")))
            .withFrame(QRectF(150, 430, 380, 30))
            .withTag(QStringLiteral("zoom.advancedListMarker")));
    // This entry has neither tag nor action; pressing it changes nothing.
    world_.add(list,
        NodeSpec::of(QStringLiteral("AXButton"))
            .withDescription(QStringLiteral("How many participants can share at the same time?"))
            .withFrame(QRectF(150, 470, 380, 30)));
    const NodeId entry = world_.add(list,
        NodeSpec::of(QStringLiteral("AXButton"))
            .withDescription(words_.first(QStringLiteral("hostTools"), QStringLiteral("advancedShareEntry"),
                QStringLiteral("Screen sharing")))
            .withFrame(QRectF(150, 510, 380, 30))
            .withTag(QStringLiteral("zoom.advancedShareEntry")));
    world_.update(entry, [this](Node& n) { n.action = [this] { showWhoCanShare(); }; });
}

void ZoomMeeting::showWhoCanShare()
{
    // Pressing the entry again keeps the button that is already there.
    if (whoButton_ && world_.isAlive(whoButton_))
        return;
    // Despite its name, list holds the entry button. Its parent is the group wanted here, so the
    // new button becomes the entry's sibling. When the advanced page is not showing there is no
    // entry, and nothing is added.
    const auto list = world_.byTag(QStringLiteral("zoom.advancedShareEntry"));
    if (!list)
        return;
    const NodeId parent = world_.node(*list)->parent;
    const QString prefix = words_.first(
        QStringLiteral("hostTools"), QStringLiteral("whoCanSharePrefixes"), QStringLiteral("Who can share?"));
    // The title is prefix, comma and current choice, as in "Who can share?, All participants".
    // chooseWhoCanShare() rebuilds it in the same form, so both places must agree.
    whoButton_ = world_.add(parent,
        NodeSpec::of(QStringLiteral("AXMenuButton"))
            .withTitle(prefix + QStringLiteral(", ") + whoCanShare_)
            .withFrame(QRectF(160, 560, 300, 30))
            .withTag(QStringLiteral("zoom.whoCanShare")));
    world_.update(whoButton_, [this](Node& n) { n.action = [this] { openWhoCanShareMenu(); }; });
}

void ZoomMeeting::openWhoCanShareMenu()
{
    if (whoMenuWindow_ && world_.isAlive(whoMenuWindow_))
        return;
    whoMenuWindow_ = world_.addWindow(pid_,
        NodeSpec()
            .withTitle(words_.first(
                QStringLiteral("moreMenu"), QStringLiteral("submenuWindowTitles"), QStringLiteral("menu")))
            .withFrame(QRectF(160, 590, 300, 80))
            .withTag(QStringLiteral("zoom.whoCanShareMenu")));
    // The menu can be dismissed without whoMenuWindow_ being reset, which is why the check above
    // also asks isAlive().
    world_.update(whoMenuWindow_, [](Node& n) { n.dismissOnEscape = true; });
    const NodeId menu = world_.add(whoMenuWindow_, NodeSpec::of(QStringLiteral("AXMenu")));
    const QList<std::pair<QString, QString>> options {
        { words_.first(
              QStringLiteral("hostTools"), QStringLiteral("whoHostOnly"), QStringLiteral("Host only")),
            QStringLiteral("zoom.whoHostOnly") },
        { words_.first(
              QStringLiteral("hostTools"), QStringLiteral("whoEveryone"), QStringLiteral("All participants")),
            QStringLiteral("zoom.whoEveryone") },
    };
    // The items land at y 595 and 630, each 30 high, so the last ends at 660, inside the window's
    // lower edge at 670.
    qreal y = 595;
    for (const auto& [label, tag] : options) {
        const NodeId item = world_.add(menu,
            NodeSpec::of(QStringLiteral("AXMenuItem"))
                .withTitle(label)
                .withFrame(QRectF(165, y, 290, 30))
                .withTag(tag));
        // The label is captured with an initializer because C++17 does not let a lambda capture a
        // structured binding by name.
        world_.update(
            item, [this, label = label](Node& n) { n.action = [this, label] { chooseWhoCanShare(label); }; });
        y += 35;
    }
}

void ZoomMeeting::chooseWhoCanShare(const QString& label)
{
    if (whoMenuWindow_)
        world_.closeWindow(std::exchange(whoMenuWindow_, 0));
    // The menu closes at once but the choice takes effect after the delay. It is stored even if
    // the button is gone by then, and showWhoCanShare() uses it when it next builds the button.
    world_.after(options_.whoCanShareDelay, [this, label] {
        whoCanShare_ = label;
        if (whoButton_ && world_.isAlive(whoButton_)) {
            const QString prefix = words_.first(QStringLiteral("hostTools"),
                QStringLiteral("whoCanSharePrefixes"), QStringLiteral("Who can share?"));
            world_.setTitle(whoButton_, prefix + QStringLiteral(", ") + label);
        }
    });
}

} // namespace larkspan::sim
