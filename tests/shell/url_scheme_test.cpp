/*
 * Hands links to urlScheme::handle() and compares the calls it makes on a recording UrlTargets
 * with the text expected for each. Sends, host actions and logged failures must happen before
 * handle() returns. The panel, ask, spotlight, setup and settings links must instead pass their
 * work to later(), where it waits until the test calls runLater().
 */
#include "shell/url_scheme.h"

#include <functional>
#include <gtest/gtest.h>
#include <QList>
#include <QStringList>

namespace larkspan {
namespace {

// Records the calls in order; deferred work waits until runLater().
class RecordingTargets : public UrlTargets {
public:
    void sendPreset(const QString& id, bool dryRun, bool force) override
    {
        // The flags are written as 1 or 0, so a dry run reads "dry=1 force=0".
        calls << QStringLiteral("send:%1 dry=%2 force=%3").arg(id).arg(dryRun).arg(force);
    }
    void run(HostAction action) override { calls << "run:" + hostAction::rawValue(action); }
    void logFailure(const QString& id, const QString& reason) override
    {
        calls << "log:" + id + "|" + reason;
    }
    void toggleQuickPanel() override { calls << "panel"; }
    void askProducer(const QString& instruction) override { calls << "ask:" + instruction; }
    void toggleCommandBar() override { calls << "bar"; }
    // The brackets make an empty name or a leading space visible, as in "[]" and "[ Guest]".
    void spotlight(const QString& name) override { calls << "spotlight:[" + name + "]"; }
    void showOnboarding() override { calls << "setup"; }
    void showSettings() override { calls << "settings"; }
    void later(std::function<void()> work) override { pending << std::move(work); }

    void runLater()
    {
        // The list is emptied before the work runs, so work that calls later() again joins a new
        // list and does not change the one being walked.
        const auto work = std::move(pending);
        pending.clear();
        for (const auto& w : work)
            w();
    }

    QStringList calls;
    QList<std::function<void()>> pending;
};

struct Case {
    const char* link;
    const char* call; // what the targets see, once deferred work has run; "" for nothing
    bool deferred;
};

// Verbs, actions and the scheme itself are matched by case. A known verb with an unknown action
// logs under "do:", an unknown verb under "url". Without "//" the link has no host, so the verb is
// empty and the logged reason ends in a space.
TEST(UrlScheme, EachLinkMakesItsOneCall)
{
    // After "send", slashes at either end go and inner ones stay. The q of "ask" is trimmed, and a
    // blank or missing one opens the command bar; a plus sign stays a plus. For "spotlight" the
    // name in the query beats the one in the path, even when it is empty, but a bare "name"
    // without "=" falls back to the path. That name is not trimmed, and the first of two equal
    // keys wins.
    const Case cases[] = {
        { "larkspan://send/message-2", "send:message-2 dry=0 force=0", false },
        { "larkspan://send/message-2/", "send:message-2 dry=0 force=0", false },
        { "larkspan://send//message-2", "send:message-2 dry=0 force=0", false },
        { "larkspan://send/a/b", "send:a/b dry=0 force=0", false },
        { "larkspan://send/caf%C3%A9%20bar", "send:café bar dry=0 force=0", false },
        { "larkspan://send", "send: dry=0 force=0", false },
        { "larkspan://dry/message-2", "send:message-2 dry=1 force=0", false },
        { "larkspan://force/message-2", "send:message-2 dry=0 force=1", false },
        { "larkspan://do/lock-on", "run:lock-on", false },
        // A control the direct connection runs is still called; the runner answers for it.
        { "larkspan://do/admit-all", "run:admit-all", false },
        { "larkspan://do/mute", "log:do:mute|unknown action", false },
        { "larkspan://do/Lock-On", "log:do:Lock-On|unknown action", false },
        { "larkspan:send/message-2", "log:url|unknown verb ", false },
        { "larkspan://SEND/x", "log:url|unknown verb SEND", false },
        { "larkspan://sendx/x", "log:url|unknown verb sendx", false },
        { "larkspan://panel/whatever", "panel", true },
        { "larkspan://ask", "bar", true },
        { "larkspan://ask?q=%20%20", "bar", true },
        { "larkspan://ask?q", "bar", true },
        { "larkspan://ask/hello", "bar", true },
        { "larkspan://ask?q=Summarize%20the%20last%20question", "ask:Summarize the last question", true },
        { "larkspan://ask?q=%0A%20a+b%20%0A", "ask:a+b", true },
        { "larkspan://ask?x=1&q=first&q=second", "ask:first", true },
        { "larkspan://ask?Q=upper", "bar", true },
        { "larkspan://ask?q=a%26b%3Dc", "ask:a&b=c", true },
        { "larkspan://spotlight?name=Guest%20Speaker", "spotlight:[Guest Speaker]", true },
        { "larkspan://spotlight/Guest%20Speaker", "spotlight:[Guest Speaker]", true },
        { "larkspan://spotlight/Ann?name=%20Guest", "spotlight:[ Guest]", true },
        { "larkspan://spotlight/Ann?name", "spotlight:[Ann]", true },
        { "larkspan://spotlight/Ann?name=", "spotlight:[]", true },
        { "larkspan://spotlight/Ann?name=Bo&name=Cy", "spotlight:[Bo]", true },
        { "larkspan://setup", "setup", true },
        { "larkspan://settings", "settings", true },
        // Not ours, or not a link: nothing at all.
        { "LARKSPAN://send/x", "", false },
        { "Larkspan://send/x", "", false },
        { "zoom://send/x", "", false },
        { "send/x", "", false },
        { "", "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // New for each link, so one row's calls cannot show up in the next.
        RecordingTargets targets;
        urlScheme::handle(QString::fromUtf8(c.link), targets);
        const QString expected = QString::fromUtf8(c.call);
        if (c.deferred) {
            // Checked before runLater(), as afterwards a call made too early would look the same
            // as a deferred one.
            EXPECT_TRUE(targets.calls.isEmpty()) << "ran before the handler returned";
            EXPECT_EQ(targets.pending.size(), 1);
            targets.runLater();
        } else {
            EXPECT_TRUE(targets.pending.isEmpty());
        }
        // An empty expectation means an empty list, not a list of one empty string, so a link that
        // is not ours must not even log a failure.
        EXPECT_EQ(targets.calls, expected.isEmpty() ? QStringList() : QStringList { expected });
    }
}

} // namespace
} // namespace larkspan
