// A practice ask from the practice room travels the whole road a live ask takes: the agent
// command (a script standing in for the agent) starts the real larkspan-mcp, which stages its
// reply through the real local endpoint. The reply must come back as a practice draft, and
// approving it must post nothing.

#include "endpoint/app_routes.h"
#include "endpoint/application_backend.h"
#include "endpoint/local_api.h"
#include "engine/preset_store.h"
#include "free_port.h"
#include "panels/quick_panel_state.h"
#include "platform/secret_store.h"
#include "platform/user_session_recording.h"
#include "producer/producer_test_run.h"
#include "producer/staging_center.h"
#include "producer/staging_center_hooks.h"
#include "producer/views/rehearsal_console_model.h"
#include "runner_fixture.h"
#include "spin_until.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QThread>

namespace larkspan {
namespace {

// The stand-in agent: initialises the tool server and stages one draft, as an agent would.
QString writeAgent()
{
    // The script lives in the temporary home, and its output goes to $HOME/agent-out.txt. The test
    // later reads that file through currentHome(), so HOME and currentHome() must name the same
    // directory.
    const QString path = testing::currentHome().path() + "/fake-agent.sh";
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    // The requests go down one pipe, one JSON object per line, in the order the protocol asks for:
    // initialize, the initialized notification, then the tool call. The '"'"' in the text closes
    // the single quote, adds an apostrophe in double quotes and opens the single quote again.
    script.write(R"(#!/bin/sh
printf '%s\n' \
  '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"fake-agent","version":"1"}}}' \
  '{"jsonrpc":"2.0","method":"notifications/initialized"}' \
  '{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"stage_message","arguments":{"text":"Here are today'"'"'s slides: https://example.com/slides","skill":"slides"}}}' \
  | "$LARKSPAN_MCP_UNDER_TEST" > "$HOME/agent-out.txt" 2>&1
)");
    return path;
}

TEST(PracticeRoundTrip, APracticeAskComesBackAsAPracticeDraftAndPostsNothing)
{
    // Both services are installed for the whole process, so they go in before the harness is built
    // and are taken out again as the last steps.
    platform::installSecretStore(std::make_shared<platform::MemorySecretStore>());
    platform::installUserSession(std::make_shared<platform::RecordingUserSession>());

    testing::RunnerHarness h;
    const QString agent = writeAgent();
    SkillConfig slides;
    slides.id = QStringLiteral("slides");
    slides.title = QStringLiteral("Find the slides");
    slides.enabled = true;
    slides.triggers = { QStringLiteral("find the slides") };
    slides.customBody = QStringLiteral("Find today's slides.");
    h.changeSettings([&](AppSettings& s) {
        s = AppSettings();
        s.agentAccess = true;
        s.agentsMustStage = true;
        s.agentKind = QStringLiteral("custom");
        // The single quotes keep a home path with spaces as one shell word. Running it through sh
        // means the file needs no execute permission.
        s.agentCommand = QStringLiteral("sh '") + agent + QStringLiteral("'");
        s.agentConnState = QStringLiteral("connected");
        s.producerSkills = { slides };
    });

    StagingCenter::Options centerOptions;
    centerOptions.shell = QStringLiteral("/bin/sh");
    StagingCenter center(centerOptions);
    ProducerTestRun test;

    // The staging callbacks as the application installs them.
    QStringList surfaced;
    QStringList posted;
    StagingCenterHooks hooks;
    // Keeps a copy of each text before passing it on, so an unwanted post shows up here even if
    // the engine later refuses it.
    hooks.sendFreeText = [&](const QString& text) {
        posted << text;
        h.runner->sendFreeText(text);
    };
    hooks.agentConnState = [&] { return h.settings().agentConnState; };
    hooks.producerRehearsed = [&] { return h.settings().producerRehearsed; };
    hooks.surfaceOnArrival = [&] { return h.settings().surfaceOnArrival; };
    hooks.quickPanelShortcutLabel = [&] { return h.runner->panelComboText(); };
    hooks.markConnected = [&](const QString&) {
        h.changeSettings([](AppSettings& s) { s.agentConnState = QStringLiteral("connected"); });
        h.store->save();
    };
    hooks.markRehearsed = [&] {
        h.changeSettings([](AppSettings& s) { s.producerRehearsed = true; });
        h.store->save();
    };
    // The panel and the banner write to one list, so a single emptiness check covers both ways of
    // drawing the host's attention.
    hooks.surfaceQuickPanel = [&] { surfaced << QStringLiteral("panel"); };
    hooks.showInfoBanner = [&](const QString& message) { surfaced << message; };
    installStagingCallbacks(center, hooks);

    // One port serves three places: the listener, the routes' trusted port and the environment
    // variable for the tool server. They must agree or the staged reply never arrives.
    const quint16 port = testing::freePort();
    LocalAPI api(LocalAPI::Options { port });
    ApplicationBackend::Parts parts;
    parts.runner = h.runner.get();
    parts.staging = &center;
    parts.connectionTest = &test;
    parts.zoomLink = &h.link;
    api.setBackend(std::make_shared<ApplicationBackend>(parts));
    api.routes().setTrustedPort(port);
    appRoutes::plugInto(api.routes());
    api.start();
    ASSERT_TRUE(api.isListening());
    // Child processes inherit this environment, so both variables must be set before rehearse()
    // starts the agent.
    qputenv("LARKSPAN_ENDPOINT_PORT", QByteArray::number(port));
    qputenv("LARKSPAN_MCP_UNDER_TEST", testing::binaryPath("larkspan-mcp").toUtf8());

    RehearsalConsoleModel::Options roomOptions;
    roomOptions.defaults = &h.defaults;
    RehearsalConsoleModel room(*h.runner, center, roomOptions);
    room.shown();
    room.setText(QStringLiteral("Can you find the slides from today?"));
    room.rehearse();

    // The reply comes from another process, so the wait has a limit. The agent's output is read
    // before the assertion, so that a timeout reports what the tool server printed.
    const bool arrived = testing::spinUntil(30, [&] { return !center.staged().isEmpty(); });
    QFile out(testing::currentHome().path() + "/agent-out.txt");
    out.open(QIODevice::ReadOnly);
    ASSERT_TRUE(arrived) << "agent output: " << out.readAll().toStdString();

    // Copied out of the center, because approvePractice removes the staged entry that a reference
    // would still point to.
    const StagedMessage reply = center.staged().first();
    EXPECT_TRUE(reply.practice);
    EXPECT_EQ(reply.kind, StagedKind::draft);
    EXPECT_EQ(reply.instruction, QStringLiteral("Can you find the slides from today?"));
    ASSERT_EQ(room.state().replies.size(), 1);
    EXPECT_TRUE(surfaced.isEmpty()) << surfaced.join(" | ").toStdString();
    EXPECT_TRUE(h.settings().producerRehearsed);

    // Never in the Quick Panel's staged section.
    QuickPanelInputs inputs;
    inputs.pending = center.pending();
    inputs.staged = center.staged();
    EXPECT_FALSE(quickPanelState(inputs).showStaged);

    room.approvePractice(reply);
    // Lets queued work finish before looking, as a post still on its way would make the empty
    // lists below prove nothing.
    h.settle();
    EXPECT_TRUE(center.staged().isEmpty());
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_TRUE(h.engines.zoom->sent().isEmpty());
    EXPECT_EQ(room.completedRaw(), QStringLiteral("slides"));

    room.hidden();
    api.stop();
    qunsetenv("LARKSPAN_ENDPOINT_PORT");
    qunsetenv("LARKSPAN_MCP_UNDER_TEST");
    platform::installSecretStore(nullptr);
    platform::installUserSession(nullptr);
}

} // namespace
} // namespace larkspan
