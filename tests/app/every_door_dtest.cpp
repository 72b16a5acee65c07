// The real application, without a display and on the test's X server, through every door an
// agent, a script or the desktop uses: every endpoint route, every MCP tool and every link once,
// staged replies with the Quick Panel coming up and with the banner instead. After each it must
// still run and answer.
#include "running_app.h"

#include <gtest/gtest.h>

using namespace larkspan::testing;

namespace {

struct Door {
    QByteArray method;
    QByteArray path;
    QByteArray body;
};

const Door routes[] = {
    { "GET", "/health", {} },
    { "GET", "/presets", {} },
    { "GET", "/actions", {} },
    { "GET", "/status", {} },
    { "GET", "/questions", {} },
    { "GET", "/vault", {} },
    { "GET", "/vault?q=worksheet", {} },
    { "POST", "/vault", R"({"items":[{"title":"Worksheet","url":"https://example.test/sheet"}]})" },
    { "POST", "/send", R"({"text":"Text through the endpoint"})" },
    { "GET", "/result?id=agent", {} },
    { "POST", "/send", R"({"presetId":"welcome"})" },
    { "POST", "/do", R"({"action":"lock-on"})" },
    { "POST", "/do", R"({"action":"no-such-action"})" },
    { "POST", "/stage", R"({"text":"A staged reply","note":"from the test"})" },
    { "POST", "/stage", R"({"text":"Could not reach the poll","kind":"blocker"})" },
    { "POST", "/send", "not json" },
};

// The links a later start hands to the running copy (the desktop's opener, a Stream Deck key, a
// command bound in the desktop's keyboard settings); the empty one is a plain second start.
const char* const links[] = { "larkspan://send/welcome", "larkspan://dry/welcome", "larkspan://do/lock-off",
    "larkspan://panel", "larkspan://ask?q=What%20next", "larkspan://spotlight?name=Ana", "larkspan://setup",
    "larkspan://settings", "" };

// What a tool is called with: its required arguments, each a plain value of its type.
QJsonObject argumentsFor(const QJsonObject& tool)
{
    const QJsonObject schema = tool.value("inputSchema").toObject();
    const QJsonObject properties = schema.value("properties").toObject();
    QJsonObject arguments;
    for (const QJsonValue& name : schema.value("required").toArray()) {
        const QString type = properties.value(name.toString()).toObject().value("type").toString();
        if (type == "array")
            arguments.insert(name.toString(), QJsonArray { QJsonObject { { "title", "From the agent" } } });
        else if (type == "integer" || type == "number")
            arguments.insert(name.toString(), 1);
        else
            arguments.insert(name.toString(), "welcome");
    }
    return arguments;
}

bool isStaging(const QString& tool)
{
    return tool == "stage_message" || tool == "report_blocker";
}

bool isStaging(const Door& route)
{
    return route.path == "/stage";
}

class EveryDoor : public ::testing::TestWithParam<bool> { };

// With surfacing off a staged reply is announced (the banner, or standard error without a
// display); with it on, the Quick Panel comes up. Every route and tool runs with surfacing
// off; the staging ones again with it on.
TEST_P(EveryDoor, TheApplicationAnswersAfterEveryRouteAndEveryTool)
{
    const bool onX = GetParam();
    for (const bool surface : { false, true }) {
        seedPresets(surface);
        const QProcessEnvironment environment = appEnvironment(onX);
        RunningApp app(environment);
        ASSERT_TRUE(app.answers()) << app.output().constData();
        const auto stillThere = [&](const QString& after) {
            EXPECT_TRUE(app.running() && app.healthy())
                << (onX ? "on X" : "without a display") << ", surfacing " << surface << ": after "
                << after.toStdString() << "\n"
                << app.output().constData();
            return app.running();
        };

        for (const Door& route : routes) {
            if (surface && !isStaging(route))
                continue;
            EXPECT_TRUE(httpCall(app.port(), route.method, route.path, route.body).has_value())
                << route.method.constData() << ' ' << route.path.constData();
            if (!stillThere(route.method + ' ' + route.path))
                return;
        }

        McpSession agent(environment);
        const QJsonArray tools = agent.start();
        ASSERT_EQ(tools.size(), 12);
        for (const QJsonValue& value : tools) {
            const QJsonObject tool = value.toObject();
            const QString name = tool.value("name").toString();
            if (surface && !isStaging(name))
                continue;
            EXPECT_TRUE(agent.call(name, argumentsFor(tool)).has_value()) << name.toStdString();
            if (!stillThere("MCP tool " + name))
                return;
        }
        for (const char* link : links) {
            if (surface)
                break;
            QProcess later;
            later.setProcessEnvironment(environment);
            later.start(binaryPath("larkspan"), *link ? QStringList { link } : QStringList {});
            EXPECT_TRUE(later.waitForFinished(15000) && later.exitCode() == 0) << link;
            // The copy acts on the link once the later start has ended, so a fault it meets may
            // show only at the next check.
            if (!stillThere(QString("the link \"") + link + "\" (or the one before)"))
                return;
        }
        // The staged replies reached the host: announced, or the panel came up.
        const QByteArray output = app.output();
        if (!onX) {
            EXPECT_TRUE(output.contains(surface ? "larkspan: panel: the Quick Panel would come up now"
                                                : "larkspan: info: Your producer replied — open the Quick "
                                                  "Panel to review"))
                << output.constData();
        } else if (surface) {
            QFile log(currentHome().dataHome() + "/Larkspan/larkspan.log");
            EXPECT_TRUE(log.open(QIODevice::ReadOnly) && log.readAll().contains("\tpanel\tSHOW\t0\tquick "));
        }
        quitWithSigterm(app.process(), 8000);
    }
}

INSTANTIATE_TEST_SUITE_P(WithoutADisplayAndOnX, EveryDoor, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "OnX" : "WithoutADisplay"; });

} // namespace
