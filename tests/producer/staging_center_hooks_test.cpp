/*
 * Tests the callbacks that join a staging center to the application around it. A fake application
 * supplies its state through hooks and records what it is told in one ordered list of calls. The
 * tests install these hooks on a center and then invoke its callbacks directly, with no reply
 * staged and no event loop turned, so effects can be read at once. State changed on the fake after
 * installation still counts, because the hooks read it at the time of each call.
 */
#include "producer/staging_center_hooks.h"

#include "producer/staging_center.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

// The hooks capture this object's address, so it has to stay where it is for as long as a center
// may call them.
struct FakeApp {
    QString connState = "untested";
    bool rehearsed = false;
    bool surface = true;
    QString panelKey = "Super+Shift+J";
    bool panelShown = false;
    QStringList calls;

    StagingCenterHooks hooks()
    {
        StagingCenterHooks h;
        h.sendFreeText = [this](const QString& text) { calls << "send:" + text; };
        h.agentConnState = [this] { return connState; };
        h.producerRehearsed = [this] { return rehearsed; };
        h.surfaceOnArrival = [this] { return surface; };
        h.quickPanelShortcutLabel = [this] { return panelKey; };
        h.quickPanelVisible = [this] { return panelShown; };
        // Changes the state as well as recording the call. Without that change a second arrival
        // would still find "untested", and the test could not show that the connection is reported
        // once.
        h.markConnected = [this](const QString& detail) {
            connState = "connected";
            calls << "connected:" + detail;
        };
        h.markRehearsed = [this] {
            rehearsed = true;
            calls << "rehearsed";
        };
        h.surfaceQuickPanel = [this] { calls << "surface"; };
        h.showInfoBanner = [this](const QString& message) { calls << "banner:" + message; };
        return h;
    }
};

StagedMessage reply(bool practice)
{
    StagedMessage m;
    m.id = "r";
    m.text = "Here it is";
    m.practice = practice;
    return m;
}

TEST(StagingCenterHooks, ArrivalMarksTheConnectionOnceAndAPracticeReplyTheRehearsal)
{
    StagingCenter center;
    FakeApp app;
    installStagingCallbacks(center, app.hooks());
    // The first reply marks the connection. The second finds it marked and, being practice, marks
    // the rehearsal. The third finds both done and adds nothing, so three arrivals leave two
    // calls.
    center.onArrival(reply(false));
    center.onArrival(reply(true));
    center.onArrival(reply(true));
    EXPECT_EQ(app.calls, QStringList({ "connected:your producer staged a real draft", "rehearsed" }));

    center.onApprove(reply(false));
    EXPECT_EQ(app.calls.last(), "send:Here it is");
}

TEST(StagingCenterHooks, AttentionSurfacesThePanelOrShowsTheBanner)
{
    StagingCenter center;
    FakeApp app;
    installStagingCallbacks(center, app.hooks());

    // The practice console holds back practice replies alone: with it visible, the practice call
    // adds nothing and the live one still surfaces the panel. With surfacing off and the console
    // hidden, even a practice reply gets the banner.
    center.onNeedsAttention(false);
    center.rehearsalConsoleVisible = true;
    center.onNeedsAttention(true); // the practice room is showing it already
    center.onNeedsAttention(false);
    app.surface = false;
    center.rehearsalConsoleVisible = false;
    center.onNeedsAttention(true);
    EXPECT_EQ(app.calls,
        QStringList({ "surface", "surface", "banner:Your producer replied — Super+Shift+J to review" }));
}

// The panel's key would hide a panel that already shows the reply: with the panel on screen the
// banner sends the host to the panel, not to the key, and names no key where there is none.
TEST(StagingCenterHooks, TheBannerNamesThePanelsKeyOnlyWhileThePanelIsHidden)
{
    StagingCenter center;
    FakeApp app;
    app.surface = false;
    installStagingCallbacks(center, app.hooks());

    // Visibility is looked at before the key: the panel has a key in this first step, but the
    // banner doesn't name it.
    app.panelShown = true;
    center.onNeedsAttention(false);
    app.panelShown = false;
    center.onNeedsAttention(false);
    // A desktop that gives the panel no key: the banner names none.
    app.panelKey.clear();
    center.onNeedsAttention(false);
    EXPECT_EQ(app.calls,
        QStringList({ "banner:Your producer replied — it’s in the Quick Panel",
            "banner:Your producer replied — Super+Shift+J to review",
            "banner:Your producer replied — open the Quick Panel to review" }));
}

} // namespace
} // namespace larkspan
