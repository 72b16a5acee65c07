/*
 * Builds a simulated Zoom meeting and drives it through accessibility calls: menus, chat, host
 * tools, sharing, polls and livestream. Each test sets its options, finds elements by role, label
 * or title within a depth limit, presses or clicks them, and lets the simulation's clock run where
 * an effect comes late. Titles, labels and limits come mostly from the shared word tables, so the
 * tests also check that those tables fit the simulated tree. Results are read twice where
 * possible: from the elements on show and from the state the simulation keeps. Windows, panels and
 * menus come and go, so tests look them up again through small lambdas instead of keeping an
 * element across a change.
 */
#include "platform/sim/zoom_meeting.h"
#include "sim_fixture.h"

#include <gtest/gtest.h>

using namespace larkspan;
using larkspan::testing::SimFixture;

namespace {

// The action for elements that answer accessibility presses; steps that go through clickCenter do
// without it.
const QString press = QStringLiteral("AXPress");

// Options are handed over once, in the constructor, so a test must fill them in before it creates
// this fixture.
struct ZoomSim : SimFixture {
    explicit ZoomSim(sim::ZoomMeetingOptions options = {})
    {
        // The build must come first: the process id that the application element needs is read
        // from the meeting it returns.
        zoom = sim::ZoomMeeting::build(world(), words(), options);
        app = ax::application(zoom->pid());
    }
    // Limits are read by key from the "depths" section. A limit of 0 would make walk, which the
    // tests start at depth 1, visit nothing at all.
    int depth(const char* key)
    {
        return words().integer(QStringLiteral("depths"), QString::fromLatin1(key), 0);
    }
    // Gives a single word, used for prefix and substring tests. Those accept any text when the
    // word is empty, so a lookup that relies on it needs the entry to exist.
    QString word(const char* section, const char* key)
    {
        return words().first(QString::fromLatin1(section), QString::fromLatin1(key), QString());
    }
    // Gives all variants of an entry, mostly for exact membership tests. Unlike an empty word, an
    // empty list matches nothing.
    QStringList list(const char* section, const char* key)
    {
        return words().list(QString::fromLatin1(section), QString::fromLatin1(key));
    }
    // Searches the windows of this process at the moment of the call. Callers test the result as a
    // boolean to learn whether such a window exists.
    ax::Element windowTitled(const std::function<bool(const QString&)>& match)
    {
        return window(zoom->pid(), match);
    }
    ax::Element meetingWindow()
    {
        // The title is compared as it stands, so here upper and lower case matter.
        return windowTitled(
            [&](const QString& t) { return t.startsWith(word("zoom", "meetingWindowPrefixes")); });
    }
    ax::Element chatWindow()
    {
        // Only the title is lowered, not the word, so the word in the table has to be lower case
        // to match.
        return windowTitled(
            [&](const QString& t) { return t.toLower().contains(word("zoom", "chatWindowTitleContains")); });
    }
    // Items two levels below the menu-bar items, as the engines walk them.
    ax::Element menuItem(const std::function<bool(const QString& menuTitle, const QString& itemTitle)>& match)
    {
        // The menu bar is read again on each call, so items that appear or vanish with the
        // meeting's state are seen.
        const auto bar = ax::copyAttributeValue(app, QStringLiteral("AXMenuBar")).value.element();
        // Without a menu bar the answer is the same empty element as for no match.
        if (!bar)
            return {};
        // Three levels are walked: the bar item, the menu it holds, and that menu's items. The
        // middle level has no say in the match, which gets the titles of the bar item and of the
        // final item.
        for (const auto& top : elements(*bar, QStringLiteral("AXChildren"))) {
            for (const auto& menu : elements(top, QStringLiteral("AXChildren"))) {
                for (const auto& item : elements(menu, QStringLiteral("AXChildren"))) {
                    if (match(text(top, QStringLiteral("AXTitle")), text(item, QStringLiteral("AXTitle"))))
                        return item;
                }
            }
        }
        return {};
    }
    // Requires the exact role as well as a fitting label, so a text or checkbox with the same
    // label is passed over. Checkbox searches hand in their own role.
    ax::Element button(const ax::Element& in, int maxDepth, const std::function<bool(const QString&)>& label,
        const QString& role = QStringLiteral("AXButton"))
    {
        return find(in, maxDepth, [&](const QString& r, const QString& l) { return r == role && label(l); });
    }
    // Time is counted on the simulation's clock. The result tells whether the test came true
    // within the given seconds, so a false result also serves to prove that something stayed away.
    bool waitFor(double seconds, const std::function<bool()>& test)
    {
        return waitUntil(clock(), seconds, 0.12, test);
    }

    // Kept for the state behind the elements, such as posted messages and the waiting room
    // setting, which the tests compare with what the tree shows.
    std::shared_ptr<sim::ZoomMeeting> zoom;
    // Root for menu lookups and for listing the windows.
    ax::Element app;
};

// Depth-first walk that notes each element's depth, as the chat scan and the harvest do.
void walk(const ax::Element& e, int depth, int maxDepth,
    const std::function<void(const ax::Element&, const QString& role, int depth)>& visit)
{
    // The depth is that of the children about to be visited, not of the element passed in, and the
    // limit is inclusive. Started at 1 with a limit of 2, it visits children and grandchildren,
    // then returns on reaching 3.
    if (depth > maxDepth)
        return;
    for (const auto& child : SimFixture::elements(e, QStringLiteral("AXChildren"))) {
        // The parent is visited before its descendants, so matches arrive in tree order; the chat
        // test relies on this to get a message's header before its body.
        visit(child, SimFixture::text(child, QStringLiteral("AXRole")), depth);
        walk(child, depth + 1, maxDepth, visit);
    }
}

// Covers a meeting told by both signs, one told by its window title alone, and no meeting. The
// last case still asks for the meeting menu, yet expects neither sign, so that option has no
// effect without a live meeting.
TEST(SimZoomMeeting, ShowsALiveMeetingByItsMenuOrItsWindowTitle)
{
    struct Case {
        bool live;
        bool menu;
        bool menuTitleMatches;
        bool windowHintMatches;
    };
    for (const auto& c : { Case { true, true, true, true }, Case { true, false, false, true },
             Case { false, true, false, false } }) {
        sim::ZoomMeetingOptions options;
        options.meetingLive = c.live;
        options.meetingMenu = c.menu;
        ZoomSim sim(options);
        const auto apps = sim.desktop().workspace().runningApplications();
        // Stops the test before the index below could run past an empty list.
        ASSERT_EQ(apps.size(), 1);
        EXPECT_EQ(apps[0].bundleId, sim.words().text(QStringLiteral("zoom"), QStringLiteral("bundleId"), {}));
        // Only the menu's title is compared, so any item under a fitting menu will do; a menu
        // without items would not count.
        const bool menuMatches = bool(sim.menuItem([&](const QString& menuTitle, const QString&) {
            return sim.list("zoom", "meetingMenuTitles").contains(menuTitle);
        }));
        EXPECT_EQ(menuMatches, c.menuTitleMatches);
        bool hint = false;
        for (const auto& w : SimFixture::elements(sim.app, QStringLiteral("AXWindows"))) {
            // One hint in one window is enough. The titles are lowered first, so the hints must be
            // lower case.
            for (const QString& h : sim.list("zoom", "meetingWindowHints"))
                hint = hint || SimFixture::text(w, QStringLiteral("AXTitle")).toLower().contains(h);
        }
        EXPECT_EQ(hint, c.windowHintMatches);
    }
}

TEST(SimZoomMeeting, TheChatOpensFromTheMenuAndAnswersTheChatScan)
{
    sim::ZoomMeetingOptions options;
    options.draft = QStringLiteral("half a reply");
    // Sender, recipient and text, in that order: the first two make up the header "Ann to
    // Everyone", the third the body.
    options.messages
        = { { QStringLiteral("Ann"), QStringLiteral("Everyone"), QStringLiteral("When do we start?") } };
    ZoomSim sim(options);
    EXPECT_FALSE(sim.chatWindow());

    const auto open = sim.menuItem([&](const QString&, const QString& title) {
        const QString lower = title.toLower();
        auto containsAny = [&](const QStringList& words) {
            return std::any_of(
                words.begin(), words.end(), [&](const QString& w) { return lower.contains(w); });
        };
        // The title needs a word from each list. An item that mentions the chat but has no opening
        // word is not taken.
        return containsAny(sim.list("chat", "chatMenuMustContain"))
            && containsAny(sim.list("chat", "chatMenuOpenWords"));
    });
    ASSERT_TRUE(open);
    // Success only means that the press was accepted. The window follows later, so a caller has to
    // wait for it.
    EXPECT_EQ(ax::performAction(open, press), ax::Error::success);
    EXPECT_FALSE(sim.chatWindow()) << "the chat window comes 400 ms after the press";
    EXPECT_TRUE(sim.waitFor(5.0, [&] { return bool(sim.chatWindow()); }));
    const auto chat = sim.chatWindow();

    // The quick scan finds the chat box, the Send button and the "To:" row; message bodies are
    // chat-box-role texts deeper than composerMax, headers static texts naming the sender.
    int composerDepth = 0;
    ax::Element composer;
    ax::Element send;
    bool sawLabel = false;
    bool sawEveryone = false;
    walk(chat, 1, sim.depth("scanFast"), [&](const ax::Element& e, const QString& role, int depth) {
        // Message bodies can have the same role as the chat box, so only the first match is kept;
        // without the second condition a later one would replace it.
        if (sim.list("chat", "composerRoles").contains(role) && !composer) {
            composer = e;
            composerDepth = depth;
        } else if (role == QLatin1String("AXStaticText")) {
            const QString value = SimFixture::text(e, QStringLiteral("AXValue"));
            // Space around the "To:" label is ignored, whereas the recipient's name below must
            // match exactly.
            sawLabel = sawLabel || sim.list("chat", "recipientLabelVariants").contains(value.trimmed());
            sawEveryone = sawEveryone || sim.list("chat", "recipientEveryoneVariants").contains(value);
        } else if (role == QLatin1String("AXButton")
            && sim.list("chat", "sendButtonLabels").contains(SimFixture::label(e))) {
            send = e;
        }
    });
    ASSERT_TRUE(composer);
    EXPECT_LE(composerDepth, sim.depth("scanFast"));
    EXPECT_TRUE(send);
    EXPECT_TRUE(sawLabel);
    EXPECT_TRUE(sawEveryone);

    QList<std::pair<int, QString>> texts;
    // This second walk goes far past the quick scan's limit to reach the messages. Texts at or
    // above that limit, such as the "To:" row, are filtered out, which leaves one header and one
    // body.
    walk(chat, 1, 99, [&](const ax::Element& e, const QString& role, int depth) {
        const QString value = SimFixture::text(e, QStringLiteral("AXValue"));
        if (!value.isEmpty() && (role == QLatin1String("AXStaticText") || e != composer)
            && depth > sim.depth("scanFast"))
            texts.append({ depth, role + QLatin1Char(':') + value });
    });
    // Must hold before the two entries are indexed below.
    ASSERT_EQ(texts.size(), 2);
    // Only the end is compared, because each entry starts with its role and a colon.
    EXPECT_TRUE(texts[0].second.endsWith(QStringLiteral("Ann to Everyone")));
    EXPECT_EQ(texts[1].second, QStringLiteral("AXTextArea:When do we start?"));
    // A search for the chat box that stops at composerMax can therefore never mistake this message
    // for the box.
    EXPECT_GT(texts[1].first, sim.depth("composerMax"));

    // Placing the text and pressing Send posts it and empties the box.
    EXPECT_EQ(SimFixture::text(composer, QStringLiteral("AXValue")), QStringLiteral("half a reply"));
    // Setting the value replaces the draft rather than adding to it: the post below is "Welcome!"
    // alone, without "half a reply".
    EXPECT_EQ(
        ax::setAttributeValue(composer, QStringLiteral("AXValue"), ax::Value(QStringLiteral("Welcome!"))),
        ax::Error::success);
    EXPECT_EQ(ax::performAction(send, press), ax::Error::success);
    // With the default options the send takes effect at once, so no wait is needed here.
    EXPECT_EQ(SimFixture::text(composer, QStringLiteral("AXValue")), QString());
    EXPECT_EQ(sim.zoom->posted(), QStringList { QStringLiteral("Welcome!") });
    EXPECT_EQ(sim.world().transcript(), QStringList { QStringLiteral("Welcome!") });
}

TEST(SimZoomMeeting, ChatVariants)
{
    {
        sim::ZoomMeetingOptions options;
        options.chatOpen = true;
        // Puts the chat box below the quick scan's limit but still within composerMax, so only the
        // deeper search finds it.
        options.composerDeep = true;
        options.recipient = QStringLiteral("Dana Whitfield");
        ZoomSim sim(options);
        auto composerWithin = [&](int limit) {
            return bool(sim.find(sim.chatWindow(), limit, [&](const QString& role, const QString&) {
                return sim.list("chat", "composerRoles").contains(role)
                    && role == QLatin1String("AXTextArea");
            }));
        };
        EXPECT_FALSE(composerWithin(sim.depth("scanFast")));
        EXPECT_TRUE(composerWithin(sim.depth("composerMax")));
        // The recipient is set, yet the element's title is empty, so a reader of the title alone
        // learns no name.
        EXPECT_EQ(SimFixture::text(sim.tagged(QStringLiteral("zoom.recipient")), QStringLiteral("AXTitle")),
            QString());
    }
    {
        // A chat the menu cannot open, and one that opens too late.
        sim::ZoomMeetingOptions options;
        options.chatMenuItem = false;
        ZoomSim sim(options);
        EXPECT_FALSE(sim.tagged(QStringLiteral("zoom.showChatItem")));
    }
    {
        sim::ZoomMeetingOptions options;
        // With -1 the item is there and can be pressed, but no chat window shows during the 5
        // seconds waited.
        options.chatOpenDelay = -1;
        ZoomSim sim(options);
        ax::performAction(sim.tagged(QStringLiteral("zoom.showChatItem")), press);
        EXPECT_FALSE(sim.waitFor(5.0, [&] { return bool(sim.chatWindow()); }));
    }
    {
        // A send that takes effect late still posts; the box is full until then.
        sim::ZoomMeetingOptions options;
        options.chatOpen = true;
        // The 4 seconds waited below fall short of these 5, so the box is still full; the further
        // 1.5 bring the total to 5.5, and the text is posted.
        options.sendDelay = 5.0;
        ZoomSim sim(options);
        const auto composer = sim.tagged(QStringLiteral("zoom.composer"));
        ax::setAttributeValue(composer, QStringLiteral("AXValue"), ax::Value(QStringLiteral("late")));
        ax::performAction(sim.tagged(QStringLiteral("zoom.sendButton")), press);
        EXPECT_FALSE(sim.waitFor(
            4.0, [&] { return SimFixture::text(composer, QStringLiteral("AXValue")).isEmpty(); }));
        sim.clock().sleepFor(1.5);
        EXPECT_EQ(sim.zoom->posted(), QStringList { QStringLiteral("late") });
    }
}

TEST(SimZoomMeeting, HostToolsCheckboxesOpenFromTheButtonAndChange)
{
    // The same checkbox state is offered in three value types, and each must read the same way.
    for (const QString& style :
        { QStringLiteral("number"), QStringLiteral("boolean"), QStringLiteral("string") }) {
        sim::ZoomMeetingOptions options;
        options.checkboxValues = style;
        // The lock starts on while the waiting room starts off, so a reader that gave one answer
        // for everything would fail.
        options.locked = true;
        ZoomSim sim(options);
        const auto meeting = sim.meetingWindow();
        ASSERT_TRUE(meeting);
        // Looked up on each call, because the checkboxes exist only while the panel is open.
        auto box = [&](const char* key) {
            return sim.button(
                meeting, sim.depth("menuMax"),
                [&](const QString& l) { return sim.list("hostTools", key).contains(l); },
                QStringLiteral("AXCheckBox"));
        };
        // Tries number, then boolean, then text, and takes the first type the value holds. A
        // number 1, a true and the texts "1" or "true" all count as on.
        auto isOn = [&](const ax::Element& e) {
            const auto v = ax::copyAttributeValue(e, QStringLiteral("AXValue")).value;
            if (v.number())
                return *v.number() != 0;
            if (v.boolean())
                return *v.boolean();
            return v.string() == QStringLiteral("1") || v.string() == QStringLiteral("true");
        };
        EXPECT_FALSE(box("lockCheckbox")) << "the Host tools panel starts closed";
        const QStringList prefixes = sim.list("hostTools", "buttonPrefixes");
        const auto hostTools = sim.button(meeting, sim.depth("menuMax"), [&](const QString& l) {
            return std::any_of(
                prefixes.begin(), prefixes.end(), [&](const QString& p) { return l.startsWith(p); });
        });
        ASSERT_TRUE(hostTools);
        ax::performAction(hostTools, press);
        ASSERT_TRUE(sim.waitFor(2.5, [&] { return bool(box("waitingRoomCheckbox")); }));
        EXPECT_TRUE(isOn(box("lockCheckbox"))) << style.toStdString();
        EXPECT_FALSE(isOn(box("waitingRoomCheckbox")));
        ax::performAction(box("waitingRoomCheckbox"), press);
        // The change shows directly after the press; the next line checks that the meeting's own
        // setting followed.
        EXPECT_TRUE(isOn(box("waitingRoomCheckbox")));
        EXPECT_TRUE(sim.zoom->waitingRoom());
        ax::performAction(hostTools, press);
        EXPECT_FALSE(box("lockCheckbox")) << "the button closes the panel again";
    }
}

// Follows the whole path: Host tools, advanced tab, sharing entry, pop-up, choice, and back. Each
// page must be open before the next element can be found, so the order of the steps matters.
TEST(SimZoomMeeting, WhoCanShareIsReachedByClicksThroughTheAdvancedOptions)
{
    ZoomSim sim;
    const auto meeting = sim.meetingWindow();
    // Several steps below click on the screen instead of performing a press, so Zoom is made the
    // active application first.
    sim.desktop().workspace().activate(sim.zoom->pid());
    ax::performAction(sim.tagged(QStringLiteral("zoom.hostToolsButton")), press);
    // Gives the panel time to open, since the tab is looked up once, without waiting.
    sim.clock().sleepFor(0.5);

    // Allows one level more than the search for the first page's checkboxes.
    const auto tab = sim.button(meeting, sim.depth("menuMax") + 1,
        [&](const QString& l) { return sim.list("hostTools", "advancedTabLabels").contains(l); });
    ASSERT_TRUE(tab);
    EXPECT_TRUE(sim.clickCenter(tab));
    const auto marker = sim.button(meeting, sim.depth("composerMax"),
        [&](const QString& l) { return sim.list("hostTools", "advancedListMarker").contains(l); });
    ASSERT_TRUE(marker);
    // The entry is a sibling of the marker, told by its description.
    const auto parent = *ax::copyAttributeValue(marker, QStringLiteral("AXParent")).value.element();
    ax::Element entry;
    for (const auto& sibling : SimFixture::elements(parent, QStringLiteral("AXChildren"))) {
        if (sim.list("hostTools", "advancedShareEntry")
                .contains(SimFixture::text(sibling, QStringLiteral("AXDescription"))))
            entry = sibling;
    }
    ASSERT_TRUE(entry);
    EXPECT_TRUE(sim.clickCenter(entry));

    // Fetched anew each time: the title changes with the choice, and the element is gone after the
    // way back.
    auto whoMenu = [&] {
        return sim.find(meeting, sim.depth("composerMax") + 1,
            [&](const QString& role, const QString&) { return role == QLatin1String("AXMenuButton"); });
    };
    const auto popup = whoMenu();
    ASSERT_TRUE(popup);
    const QString title = SimFixture::text(popup, QStringLiteral("AXTitle"));
    EXPECT_TRUE(title.startsWith(sim.word("hostTools", "whoCanSharePrefixes")));
    // Takes what follows the first comma and space: "X, All participants" gives "All
    // participants". A title without that separator would give an empty text.
    EXPECT_EQ(title.section(QStringLiteral(", "), 1), QStringLiteral("All participants"));

    EXPECT_TRUE(sim.clickCenter(popup));
    // The choices open in a window of their own, so they are searched for there and not inside the
    // meeting window.
    const auto menuWindow = sim.windowTitled(
        [&](const QString& t) { return sim.list("moreMenu", "submenuWindowTitles").contains(t.toLower()); });
    ASSERT_TRUE(menuWindow);
    const auto hostOnly
        = sim.find(menuWindow, sim.depth("scanFast"), [](const QString& role, const QString& label) {
              return role == QLatin1String("AXMenuItem") && label.startsWith(QStringLiteral("Host only"));
          });
    ASSERT_TRUE(hostOnly);
    ax::performAction(hostOnly, press);
    EXPECT_EQ(SimFixture::text(whoMenu(), QStringLiteral("AXTitle")).section(QStringLiteral(", "), 1),
        QStringLiteral("Host only"));
    EXPECT_EQ(sim.zoom->whoCanShare(), QStringLiteral("Host only"));
    // The tag may no longer lead to anything once the menu has closed; 0 then stands in for the
    // missing element, and it must not count as alive.
    EXPECT_FALSE(sim.world().isAlive(sim.world().byTag(QStringLiteral("zoom.whoCanShareMenu")).value_or(0)));

    // Back leads to the first page, where the lock checkbox shows again.
    const auto back = sim.button(meeting, sim.depth("scanFast"),
        [&](const QString& l) { return l.startsWith(sim.word("hostTools", "backButtonPrefixes")); });
    ASSERT_TRUE(back);
    EXPECT_TRUE(sim.clickCenter(back));
    EXPECT_TRUE(sim.tagged(QStringLiteral("zoom.lockCheckbox")));
    EXPECT_FALSE(whoMenu());
}

// The audio tile sits on the first tab, on the second, or nowhere. The last case ends after the
// search, as there is nothing to share.
TEST(SimZoomMeeting, SharingComputerAudioAndStoppingIt)
{
    struct Case {
        QString tab;
        bool found;
    };
    for (const auto& c : { Case { QStringLiteral("basic"), true }, Case { QStringLiteral("advanced"), true },
             Case { QStringLiteral("none"), false } }) {
        sim::ZoomMeetingOptions options;
        options.audioTileTab = c.tab;
        ZoomSim sim(options);
        const auto share = sim.button(sim.meetingWindow(), sim.depth("menuMax"),
            [&](const QString& l) { return sim.list("share", "shareButtonLabels").contains(l); });
        ax::performAction(share, press);
        auto picker = [&] {
            return sim.windowTitled(
                [&](const QString& t) { return sim.list("share", "pickerWindowTitles").contains(t); });
        };
        ASSERT_TRUE(sim.waitFor(3.0, [&] { return bool(picker()); }));
        auto tile = [&] {
            return sim.button(picker(), sim.depth("menuMax"), [&](const QString& l) {
                return l.startsWith(sim.word("share", "computerAudioTilePrefixes"));
            });
        };
        // The tab is switched only if the tile is not already in view, so the "basic" case goes on
        // without the extra press.
        if (!tile()) {
            ax::performAction(
                sim.button(picker(), 4,
                    [&](const QString& l) { return sim.list("share", "tabSwitchLabels").contains(l); }),
                press);
        }
        EXPECT_EQ(bool(tile()), c.found) << c.tab.toStdString();
        EXPECT_TRUE(
            sim.button(picker(), 3, [](const QString& l) { return l == QLatin1String("close button"); }));
        if (!c.found)
            continue;
        ax::performAction(tile(), press);
        // Searched for after the tile has been pressed, as the button belongs to that choice.
        const auto confirm = sim.button(picker(), 3, [&](const QString& l) {
            return l.startsWith(sim.word("share", "confirmComputerAudioPrefixes"));
        });
        ASSERT_TRUE(confirm);
        ax::performAction(confirm, press);
        // Sharing counts as shown only with both the menu item and the toolbar window. The final
        // check that it is false therefore passes as soon as either has gone.
        auto sharingShows = [&] {
            const bool item = bool(sim.menuItem([&](const QString&, const QString& t) {
                return t.toLower().contains(sim.word("share", "stopShareMenuItemContains"));
            }));
            const bool toolbar = bool(sim.windowTitled(
                [](const QString& t) { return t.toLower().contains(QStringLiteral("share toolbar")); }));
            return item && toolbar;
        };
        EXPECT_TRUE(sim.waitFor(5.0, sharingShows));
        EXPECT_TRUE(sim.zoom->sharingAudio());

        // Stop from the share toolbar's button.
        const auto toolbar = sim.windowTitled(
            [](const QString& t) { return t.toLower().contains(QStringLiteral("share toolbar")); });
        const auto stop = sim.button(toolbar, sim.depth("scanFast"), [&](const QString& l) {
            return l.toLower().contains(sim.word("share", "stopShareButtonContains"));
        });
        ax::performAction(stop, press);
        // Waits on the meeting's own state first, and only then looks at what is on show.
        EXPECT_TRUE(sim.waitFor(4.0, [&] { return !sim.zoom->sharing(); }));
        EXPECT_FALSE(sharingShows());
    }
}

TEST(SimZoomMeeting, MoreMenuPollsAndLivestream)
{
    sim::ZoomMeetingOptions options;
    // One livestream press goes without a submenu; the second, after the menu has been opened
    // again, brings it.
    options.submenuMisses = 1;
    ZoomSim sim(options);
    auto more = [&] {
        return sim.windowTitled(
            [&](const QString& t) { return t.startsWith(sim.word("moreMenu", "windowTitlePrefixes")); });
    };
    // Presses the button and reports whether the menu window came within 2.5 seconds. Choosing an
    // item closes the menu, so this is called before each new choice.
    auto openMore = [&] {
        ax::performAction(
            sim.button(sim.meetingWindow(), sim.depth("menuMax"),
                [&](const QString& l) { return l.startsWith(sim.word("moreMenu", "buttonPrefixes")); }),
            press);
        return sim.waitFor(2.5, [&] { return bool(more()); });
    };
    // Needs the menu to be open, since it searches the menu window found at that moment.
    auto moreItem = [&](const char* key) {
        return sim.button(
            more(), 4, [&](const QString& l) { return l.startsWith(sim.word("moreMenu", key)); });
    };

    // Pressing the menu window itself dismisses it.
    ASSERT_TRUE(openMore());
    EXPECT_EQ(ax::performAction(more(), press), ax::Error::success);
    EXPECT_FALSE(more());

    ASSERT_TRUE(openMore());
    ax::performAction(moreItem("pollsItemPrefixes"), press);
    EXPECT_FALSE(more());
    // The polls window has no title, so the empty title is what identifies it; the marker search
    // below confirms that it is the right one.
    auto pollsWindow = [&] { return sim.windowTitled([&](const QString& t) { return t.isEmpty(); }); };
    ASSERT_TRUE(sim.waitFor(5.0, [&] { return bool(pollsWindow()); }));
    EXPECT_TRUE(sim.button(pollsWindow(), 7,
        [&](const QString& l) { return sim.list("moreMenu", "pollsWindowMarkers").contains(l); }));
    const auto onScreen = sim.desktop().windowList().onScreenWindows();
    const auto frame = sim.world().frame(*sim.world().byTag(QStringLiteral("zoom.pollsWindow")));
    // Compares the system-style window list with the simulation's own frame: one entry must have
    // the same owner, left edge and width.
    EXPECT_TRUE(std::any_of(onScreen->begin(), onScreen->end(), [&](const platform::WindowInfo& w) {
        return w.ownerPid == sim.zoom->pid() && w.bounds.value(QStringLiteral("X")) == frame->x()
            && w.bounds.value(QStringLiteral("Width")) == frame->width();
    }));

    // The first livestream press shows no submenu; Escape and a second press do.
    auto submenu = [&] {
        return sim.windowTitled([&](const QString& t) {
            return sim.list("moreMenu", "submenuWindowTitles").contains(t.toLower());
        });
    };
    ASSERT_TRUE(openMore());
    ax::performAction(moreItem("livestreamItemPrefixes"), press);
    EXPECT_FALSE(sim.waitFor(3.0, [&] { return bool(submenu()); }));
    // Zoom is made active before the key is posted, because a posted key names no target of its
    // own.
    sim.desktop().workspace().activate(sim.zoom->pid());
    sim.desktop().events().postKey(platform::keys::escape, true, {}, {});
    ASSERT_TRUE(openMore());
    ax::performAction(moreItem("livestreamItemPrefixes"), press);
    ASSERT_TRUE(sim.waitFor(3.0, [&] { return bool(submenu()); }));
    // The entry is told by the start of its label alone, whatever its role.
    const auto custom = sim.find(submenu(), sim.depth("menuMax"), [&](const QString&, const QString& l) {
        return l.startsWith(sim.word("moreMenu", "livestreamCustomPrefixes"));
    });
    ASSERT_TRUE(custom);
    ax::performAction(custom, press);
    // The submenu closing and the stream starting are checked separately, as a closed menu alone
    // would not prove that the choice took effect.
    EXPECT_TRUE(sim.waitFor(4.0, [&] { return !submenu(); }));
    EXPECT_TRUE(sim.zoom->livestreamStarted());
}

} // namespace
