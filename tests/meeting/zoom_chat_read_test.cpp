/*
 * Checks what the engine reads from an open Zoom chat, using a simulated meeting. Each test
 * describes a meeting through chatWith(), sets the reading limits on the pack through limits(),
 * and compares the texts chatTextsIfOpen() returns. The reading is a walk over the accessibility
 * tree, so order, depth and the number of texts all matter. The last test covers the situations
 * where the answer must be empty.
 */
#include "zoom_sim_fixture.h"

#include "temp_home.h"

#include <gtest/gtest.h>

using namespace larkspan;
using larkspan::testing::ZoomSim;

namespace {

QString selectors()
{
    return larkspan::testing::fixturePath(QStringLiteral("sim/selectors.json"));
}

const QString staticText = QStringLiteral("AXStaticText");
const QString textArea = QStringLiteral("AXTextArea");

sim::ZoomMeetingOptions chatWith(QList<sim::ZoomChatMessage> messages, bool open = true)
{
    sim::ZoomMeetingOptions o;
    o.chatOpen = open;
    o.messages = std::move(messages);
    return o;
}

// The shipped data harvests to a depth above where the simulated messages sit; these tests set
// their own limits.
std::function<void(SelectorPack&)> limits(qint64 maxDepth, qint64 maxTexts)
{
    // Captures by value, because the function is called after limits() has returned and its
    // parameters are gone.
    return [=](SelectorPack& p) {
        p.radar.maxDepth = maxDepth;
        p.radar.maxTexts = maxTexts;
    };
}

} // namespace

TEST(ZoomChatRead, ReadsHeadersBodiesAndTheComposeAreaInWalkOrder)
{
    ZoomSim sim(selectors(),
        chatWith({ { QStringLiteral("Ann"), QStringLiteral("Everyone"), QStringLiteral("When do we start?") },
            { QStringLiteral("Bo"), QStringLiteral("Everyone"), QStringLiteral("  ") } }),
        limits(30, 400));
    // The depth of the message texts is derived from the pack's own composer limit, so the
    // expectation follows the selector data instead of a fixed number.
    const qint64 body = sim.pack().depths.composerMax + 1;
    // Each message gives two entries, a static text with sender and recipient and then a text area
    // with the body. The compose area follows the messages, although it sits higher in the tree at
    // depths 3 and 4.
    const QList<RadarText> expected {
        { staticText, int(body), QStringLiteral("Ann to Everyone") },
        { textArea, int(body), QStringLiteral("When do we start?") },
        { staticText, int(body), QStringLiteral("Bo to Everyone") },
        { textArea, int(body), QStringLiteral("  ") }, // not trimmed
        { staticText, 3, QStringLiteral("To:") }, { staticText, 4, QStringLiteral("Everyone") },
        // The empty chat box is skipped.
    };
    EXPECT_EQ(sim.engine().chatTextsIfOpen(), expected);
}

TEST(ZoomChatRead, StopsAtTheTextLimitAndTheDepthLimit)
{
    QList<sim::ZoomChatMessage> ten;
    for (int i = 0; i < 10; ++i)
        ten.append(
            { QStringLiteral("P%1").arg(i), QStringLiteral("Everyone"), QStringLiteral("m%1").arg(i) });
    {
        // Ten messages would give twenty texts. A limit of 3 stops after P0's header, P0's body
        // and P1's header, so the cut can fall in the middle of a message.
        ZoomSim sim(selectors(), chatWith(ten), limits(30, 3));
        const auto texts = sim.engine().chatTextsIfOpen();
        ASSERT_EQ(texts.size(), 3);
        EXPECT_EQ(texts[0].text, QStringLiteral("P0 to Everyone"));
        EXPECT_EQ(texts[2].text, QStringLiteral("P1 to Everyone"));
    }
    {
        ZoomSim sim(selectors(), chatWith(ten.mid(0, 1)), limits(30, 400));
        const qint64 body = sim.pack().depths.composerMax + 1;
        // A text below the body, one level deeper, and an empty static text with a child.
        auto& w = sim.world();
        const auto list = *w.byTag(QStringLiteral("zoom.messageList"));
        const auto row = w.children(list).front();
        // The body is the last child of its row, after the header.
        const auto bodyNode = w.children(row).back();
        w.add(bodyNode, sim::NodeSpec::of(staticText).withValue(ax::Value(QStringLiteral("below"))));
        // Added to the row, this node sits at the same depth as the message body, and its child
        // one level deeper. It has no text of its own to report, but the walk must still go on to
        // its child.
        const auto emptyText = w.add(row, sim::NodeSpec::of(staticText).withValue(ax::Value(QString())));
        w.add(emptyText, sim::NodeSpec::of(staticText).withValue(ax::Value(QStringLiteral("under empty"))));

        // The limit is inclusive: "m0" at exactly this depth is read, while "below" and "under
        // empty" one level further down are not.
        sim.pack().radar.maxDepth = body;
        QStringList seen;
        for (const auto& t : sim.engine().chatTextsIfOpen())
            seen.append(t.text);
        // "To:" and "Everyone" come after the branch that was too deep, so reaching the depth
        // limit ends that branch and not the whole walk.
        EXPECT_EQ(seen,
            (QStringList { QStringLiteral("P0 to Everyone"), QStringLiteral("m0"), QStringLiteral("To:"),
                QStringLiteral("Everyone") }));

        // The pack is changed on the running simulation, and the next read uses the new limit. One
        // more level is enough to bring in both added texts.
        sim.pack().radar.maxDepth = body + 1;
        seen.clear();
        for (const auto& t : sim.engine().chatTextsIfOpen())
            seen.append(t.text);
        EXPECT_TRUE(seen.contains(QStringLiteral("below")));
        EXPECT_TRUE(seen.contains(QStringLiteral("under empty")));
    }
}

TEST(ZoomChatRead, NothingWhenTheChatIsClosedOrZoomUnreachable)
{
    {
        ZoomSim sim(selectors(), chatWith({}, false), limits(30, 400));
        EXPECT_TRUE(sim.engine().chatTextsIfOpen().isEmpty());
        // Lets simulated time pass, so that an opening of the chat that took a moment would have
        // shown by now.
        sim.clock().advance(2.0);
        EXPECT_FALSE(sim.zoom().chatOpen()) << "reading never opens the chat";
    }
    {
        sim::ZoomMeetingOptions o
            = chatWith({ { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("c?") } });
        // The chat is set to open and has a message, so only the missing live meeting can make the
        // result empty.
        o.meetingLive = false;
        ZoomSim sim(selectors(), o, limits(30, 400));
        EXPECT_TRUE(sim.engine().chatTextsIfOpen().isEmpty());
    }
    {
        ZoomSim sim(selectors(),
            chatWith({ { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("c?") } }),
            limits(30, 400));
        // Again an open chat with a message; here access to the simulated tree is withdrawn once
        // everything is set up.
        sim.world().setTrusted(false);
        EXPECT_TRUE(sim.engine().chatTextsIfOpen().isEmpty());
    }
}
