// The real `larkspan` command driving a Qt Widgets stand-in for a meeting client, registered as
// that client through the compatibility data's executable table: status, a dry run that opens the
// chat from the menu bar, a send into a chat window that is a plain widget, buttons named by their
// names rather than their tool tips, and a hidden panel that is not part of what the engines see.

#include "desktop_session.h"
#include "meeting/zoom_engine.h"
#include "platform/events.h"
#include "temp_home.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace larkspan::testing {

namespace {

using Steady = std::chrono::steady_clock;

class StandIn {
public:
    StandIn()
    {
        QProcessEnvironment environment = currentHome().environment();
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process_.setProcessEnvironment(environment);
        process_.start(binaryPath(QStringLiteral("desktop_zoom_standin")), {});
    }
    ~StandIn()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000))
            process_.kill();
    }
    ax::ProcessId pid() const { return ax::ProcessId(process_.processId()); }
    QString executable() const { return QFileInfo(process_.program()).canonicalFilePath(); }

    // Whether it said that line (since the start), waiting up to `seconds` for it.
    bool said(const QString& line, double seconds = 3)
    {
        return waitFor(seconds, [&] {
            process_.waitForReadyRead(50);
            while (process_.canReadLine())
                lines_ << QString::fromUtf8(process_.readLine()).trimmed();
            return lines_.contains(line);
        });
    }
    int count(const QString& line)
    {
        said(QString(), 0.2);
        return int(lines_.count(line));
    }

private:
    QProcess process_;
    QStringList lines_;
};

struct Cli {
    int code = -1;
    QString out;
    double seconds = 0;
};

Cli larkspan(const QStringList& arguments)
{
    QProcess cli;
    QProcessEnvironment environment = currentHome().environment();
    environment.remove(QStringLiteral("LARKSPAN_DESKTOP"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    cli.setProcessEnvironment(environment);
    const auto start = Steady::now();
    cli.start(binaryPath(QStringLiteral("larkspan")), arguments);
    Cli result;
    if (!cli.waitForFinished(60000))
        return result;
    result.seconds = secondsSince(start);
    result.code = cli.exitCode();
    result.out = QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
    std::printf("[measured] larkspan %s: %.2f s\n", qPrintable(arguments.join(u' ')), result.seconds);
    return result;
}

// The compatibility data in use, with the stand-in's executable named as the meeting client.
void registerAsTheClient(const QString& executable, const QString& folder)
{
    QFile bundled(QStringLiteral(LARKSPAN_SOURCE_DIR "/resources/selectors.json"));
    ASSERT_TRUE(bundled.open(QIODevice::ReadOnly));
    QJsonObject pack = QJsonDocument::fromJson(bundled.readAll()).object();
    pack[QStringLiteral("packVersion")] = pack.value(QStringLiteral("packVersion")).toInt() + 1;
    QJsonObject executables = pack.value(QStringLiteral("linuxExecutables")).toObject();
    executables[executable] = QStringLiteral("us.zoom.xos");
    pack[QStringLiteral("linuxExecutables")] = executables;
    QFile copy(folder + QStringLiteral("/selectors.json"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    copy.write(QJsonDocument(pack).toJson());
}

} // namespace

TEST(QtMeetingClient, TheCommandLineFindsAndPostsIntoItsChat)
{
    StandIn client;
    ASSERT_TRUE(client.said(QStringLiteral("ready"), 20));
    const QString text = QStringLiteral("Welcome — the slides are in the chat");
    const QString folder = writeOnePreset(QStringLiteral("welcome"), QStringLiteral("Welcome"), text);
    registerAsTheClient(client.executable(), folder);

    // The client reaches the registry a moment after its window shows.
    Cli status;
    EXPECT_TRUE(waitFor(15, [&] {
        status = larkspan({ QStringLiteral("status") });
        return status.out == QLatin1String("Zoom meeting detected");
    })) << status.out.toStdString();

    // The chat is closed: the dry run opens it from the Meeting menu, and finds it although its
    // window is a plain widget.
    const Cli dry = larkspan({ QStringLiteral("dry"), QStringLiteral("welcome") });
    EXPECT_EQ(dry.code, 0) << dry.out.toStdString();
    EXPECT_EQ(
        dry.out, QStringLiteral("Test passed — found your meeting, the chat, and recipient \"Everyone\""));
    EXPECT_TRUE(client.said(QStringLiteral("chat: open")));

    // The Send button is found by its name, not its tool tip.
    const Cli send = larkspan({ QStringLiteral("send"), QStringLiteral("welcome") });
    EXPECT_EQ(send.code, 0) << send.out.toStdString();
    EXPECT_EQ(send.out, QStringLiteral("Sent to Zoom chat"));
    EXPECT_TRUE(client.said(QStringLiteral("posted: ") + text));

    // The hidden panel's look-alike box is no part of the window as the engines read it; a
    // button's tool tip is its help, not its name.
    const auto windows = ZoomEngine::axArray(
        ax::copyAttributeValue(ax::application(client.pid()), QStringLiteral("AXWindows")).value);
    ASSERT_FALSE(windows.empty());
    auto named = [](const QString& wanted) {
        return [wanted](const QString&, const QString& label) { return label == wanted; };
    };
    EXPECT_TRUE(
        ZoomEngine::firstElement(windows.front(), 1, 12, named(QStringLiteral("Lock Meeting"))).isNull());
    const ax::Element security
        = ZoomEngine::firstElement(windows.front(), 1, 12, named(QStringLiteral("Security")));
    ASSERT_FALSE(security.isNull());
    EXPECT_EQ(ZoomEngine::stringOf(security, QStringLiteral("AXHelp")),
        QStringLiteral("Security options for this meeting"));
    EXPECT_EQ(client.count(QStringLiteral("hidden box pressed")), 0);
}

TEST(QtMeetingClient, HostToolsInAQtPopupMenuAreSetAndTheMenuIsClosedAgain)
{
    StandIn client;
    ASSERT_TRUE(client.said(QStringLiteral("ready"), 20));
    const QString folder
        = writeOnePreset(QStringLiteral("hello"), QStringLiteral("Hello"), QStringLiteral("Hi"));
    registerAsTheClient(client.executable(), folder);
    ASSERT_TRUE(waitFor(15, [&] {
        return larkspan({ QStringLiteral("status") }).out == QLatin1String("Zoom meeting detected");
    }));

    // Each action opens the Security menu (a Qt pop-up, outside the application's tree), reads the
    // item's check mark, presses it when it must change, and closes the menu it opened.
    struct Case {
        const char* action;
        const char* out;
        const char* change; // what the client says when the item changes; none when it must not
    };
    const Case cases[] = {
        { "lock-on", "Lock meeting: on", "Lock Meeting: on" },
        { "lock-on", "Lock meeting was already on", nullptr },
        { "lock-off", "Lock meeting: off", "Lock Meeting: off" },
        { "waiting-room-toggle", "Waiting room: on", "Enable Waiting Room: on" },
        { "waiting-room-off", "Waiting room: off", "Enable Waiting Room: off" },
    };
    int opened = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const int changesBefore = c.change ? client.count(QString::fromUtf8(c.change)) : 0;
        const Cli done = larkspan({ QStringLiteral("do"), QString::fromUtf8(c.action) });
        EXPECT_EQ(done.code, 0) << done.out.toStdString();
        EXPECT_EQ(done.out, QString::fromUtf8(c.out));
        if (c.change)
            EXPECT_EQ(client.count(QString::fromUtf8(c.change)), changesBefore + 1);
        ++opened;
        // Nothing is left open on the host's screen.
        EXPECT_TRUE(waitFor(3, [&] { return client.count(QStringLiteral("menu: closed")) == opened; }));
        EXPECT_EQ(client.count(QStringLiteral("menu: open")), opened);
    }
    EXPECT_EQ(client.count(QStringLiteral("hidden box pressed")), 0);
}

// The menu a press opens shows as part of its window, and a click on one of its items is a click
// into the meeting window's own menu: the input guard lets it through once that window was
// brought forward.
TEST(QtMeetingClient, AMenuOpenOverTheMeetingWindowIsPartOfItAndTakesAClick)
{
    StandIn client;
    ASSERT_TRUE(client.said(QStringLiteral("ready"), 20));
    ax::Element window;
    ASSERT_TRUE(waitFor(15, [&] {
        for (const auto& w : ZoomEngine::axArray(
                 ax::copyAttributeValue(ax::application(client.pid()), QStringLiteral("AXWindows")).value)) {
            if (ZoomEngine::titleOf(w) == QLatin1String("Zoom Meeting"))
                window = w;
        }
        return !window.isNull();
    }));
    auto named = [](const QString& role, const QString& wanted) {
        return [=](const QString& r, const QString& label) { return r == role && label == wanted; };
    };
    const ax::Element security = ZoomEngine::firstElement(
        window, 1, 12, named(QStringLiteral("AXButton"), QStringLiteral("Security")));
    ASSERT_FALSE(security.isNull());
    EXPECT_TRUE(ZoomEngine::firstElement(
        window, 1, 12, named(QStringLiteral("AXMenuItem"), QStringLiteral("Enable Waiting Room")))
                    .isNull());

    EXPECT_TRUE(ZoomEngine::press(security));
    ax::Element item;
    ASSERT_TRUE(waitFor(3, [&] {
        item = ZoomEngine::firstElement(
            window, 1, 12, named(QStringLiteral("AXMenuItem"), QStringLiteral("Enable Waiting Room")));
        return !item.isNull();
    }));
    EXPECT_EQ(ax::copyAttributeValue(item, QStringLiteral("AXValue")).value, ax::Value(0));

    ASSERT_EQ(ax::performAction(window, QStringLiteral("AXRaise")), ax::Error::success);
    const auto at = ZoomEngine::pointOf(item);
    const auto size = ZoomEngine::sizeOf(item);
    ASSERT_TRUE(at && size);
    const QPointF centre = *at + QPointF(size->width() / 2, size->height() / 2);
    auto& events = realDesktop()->events();
    EXPECT_TRUE(events.postMouse(platform::MouseEvent::leftDown, centre));
    events.postMouse(platform::MouseEvent::leftUp, centre);
    EXPECT_TRUE(client.said(QStringLiteral("Enable Waiting Room: on")));
    EXPECT_TRUE(client.said(QStringLiteral("menu: closed")));
    EXPECT_EQ(client.count(QStringLiteral("menu: open")), 1);
}

} // namespace larkspan::testing
