#include "producer/staging_center_hooks.h"

#include "producer/staging_center.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

struct FakeApp {
    QString connState = "untested";
    bool rehearsed = false;
    bool surface = true;
    QStringList calls;

    StagingCenterHooks hooks()
    {
        StagingCenterHooks h;
        h.sendFreeText = [this](const QString& text) { calls << "send:" + text; };
        h.agentConnState = [this] { return connState; };
        h.producerRehearsed = [this] { return rehearsed; };
        h.surfaceOnArrival = [this] { return surface; };
        h.quickPanelShortcutLabel = [] { return QString("Super+Shift+J"); };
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

} // namespace
} // namespace larkspan
