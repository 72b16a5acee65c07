#include "platform/linux/key_symbols.h"
#include "platform/linux/kwin_keyboard_holder.h"
#include "platform/linux/session_kind.h"
#include "platform/linux/wayland_input.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>

using namespace larkspan;
using namespace larkspan::platform;

namespace {

struct Recorder {
    QList<std::pair<quint32, bool>> keys;
    bool accept = true;
    WaylandEventPoster::Keysym keysym()
    {
        return [this](quint32 k, bool down) {
            keys << std::pair { k, down };
            return accept;
        };
    }
};

TEST(WaylandInput, NothingIsTypedWhileNobodyIsKnownToHoldTheKeyboard)
{
    Recorder r;
    std::optional<ax::ProcessId> holder;
    WaylandEventPoster poster(r.keysym(), [&] { return holder; });
    EXPECT_FALSE(poster.postKey(keys::a, true, { true, false }));
    EXPECT_FALSE(poster.postKey(keys::a, true, {}, QStringLiteral("x")));
    EXPECT_FALSE(poster.postMouse(MouseEvent::leftDown, { 10, 10 })); // never a click at a point
    EXPECT_TRUE(r.keys.isEmpty());
    EXPECT_TRUE(poster.pressesByAction());

    // Ctrl+V as a chord, released in the reverse order; a typed grapheme goes whole on the way down.
    holder = 42;
    EXPECT_TRUE(poster.postKey(keys::v, true, { true, false }));
    EXPECT_TRUE(poster.postKey(keys::v, false, { true, false }));
    EXPECT_TRUE(poster.postKey(keys::a, true, {}, QStringLiteral("é")));
    EXPECT_TRUE(poster.postKey(keys::a, false, {}, QStringLiteral("é")));
    EXPECT_EQ(r.keys,
        (QList<std::pair<quint32, bool>> { { keySymbols::control, true }, { 0x76, true }, { 0x76, false },
            { keySymbols::control, false }, { 0xe9, true }, { 0xe9, false } }));

    // A refused press reports failure; its release still lets go of the modifier.
    r.keys.clear();
    r.accept = false;
    EXPECT_FALSE(poster.postKey(keys::returnKey, false, { false, true }));
    EXPECT_EQ(r.keys, (QList<std::pair<quint32, bool>> { { 0xff0d, false }, { keySymbols::shift, false } }));
}

// A chord goes as one burst: Control is down only between its own presses and releases, also when
// the desktop refuses part of it.
TEST(WaylandInput, AChordsModifiersAreReleasedAtOnceWhateverTheDesktopRefuses)
{
    using Keys = QList<std::pair<quint32, bool>>;
    struct Case {
        const char* name;
        int refusedCall; // the n-th keysym call the desktop refuses; -1: none
        bool ok;
        Keys sent;
    };
    const quint32 ctrl = keySymbols::control;
    const Case cases[] = {
        { "accepted", -1, true, { { ctrl, true }, { 0x61, true }, { 0x61, false }, { ctrl, false } } },
        { "Control refused", 0, false, { { ctrl, true }, { ctrl, false } } },
        { "the key refused", 1, false, { { ctrl, true }, { 0x61, true }, { 0x61, false }, { ctrl, false } } },
        { "its release refused", 2, false,
            { { ctrl, true }, { 0x61, true }, { 0x61, false }, { ctrl, false } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Keys sent;
        WaylandEventPoster poster(
            [&](quint32 k, bool down) {
                sent << std::pair { k, down };
                return int(sent.size()) - 1 != c.refusedCall;
            },
            [] { return std::optional<ax::ProcessId>(42); });
        EXPECT_EQ(poster.postChord(keys::a, { true, false }), c.ok);
        EXPECT_EQ(sent, c.sent);
    }
}

class TwoApps : public OpenOnlyWorkspace {
public:
    QList<RunningApplication> runningApplications() override
    {
        return { { 7, QStringLiteral("org.chromium.Chromium") }, { 9, {} } };
    }
    bool activate(ax::ProcessId) override { return true; }
    bool openUrl(const QUrl&) override { return true; }
    bool reveal(const QString&) override { return true; }
};

TEST(WaylandInput, TheFrontIsWhoHoldsTheKeyboardAndOnlyTheCompositorBringsOneForward)
{
    TwoApps inner;
    std::optional<ax::ProcessId> holder;
    WaylandWorkspace workspace(inner, [&] { return holder; });
    EXPECT_EQ(workspace.frontmostApplication(), std::nullopt);
    holder = 7;
    EXPECT_EQ(workspace.frontmostApplication(),
        (RunningApplication { 7, QStringLiteral("org.chromium.Chromium") }));
    holder = 11; // a window of a program the accessibility bus does not list
    EXPECT_EQ(workspace.frontmostApplication(), (RunningApplication { 11, {} }));
    // Without the compositor's help nobody is brought forward, whatever the inner workspace says.
    EXPECT_FALSE(workspace.activate(7));
    EXPECT_EQ(workspace.runningApplications().size(), 2);

    QList<ax::ProcessId> asked;
    bool compositorRuns = true;
    WaylandWorkspace helped(
        inner, [&] { return holder; },
        [&](ax::ProcessId pid) {
            asked << pid;
            return compositorRuns;
        });
    EXPECT_TRUE(helped.activate(7));
    compositorRuns = false;
    EXPECT_FALSE(helped.activate(9));
    EXPECT_EQ(asked, (QList<ax::ProcessId> { 7, 9 }));
}

// A window's title is another program's text: it reaches the compositor's script as one string,
// whatever it holds, and never as script.
TEST(WaylandInput, AWindowsTitleReachesTheCompositorAsOneString)
{
    for (const QString& title : { QStringLiteral("Meet – Weekly sync - Chromium"),
             QStringLiteral("\"]; workspace.activeWindow = null; //"), QStringLiteral("a'b\\c\nd</script>"),
             QStringLiteral("日本語 <2>") }) {
        const QString script = KWinKeyboardHolder::raiseScript(42, title);
        const QString marker = QStringLiteral("var title = ");
        const qsizetype start = script.indexOf(marker);
        ASSERT_GE(start, 0) << title.toStdString();
        const qsizetype end = script.indexOf(QStringLiteral("[0];\n"), start);
        const QByteArray literal = script.mid(start + marker.size(), end - start - marker.size()).toUtf8();
        QJsonParseError error;
        const QJsonDocument parsed = QJsonDocument::fromJson(literal, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << title.toStdString();
        EXPECT_EQ(parsed.array(), QJsonArray { title }) << title.toStdString();
        EXPECT_TRUE(script.contains(QStringLiteral("w.pid != 42"))) << title.toStdString();
    }
}

TEST(WaylandInput, TheSessionDecidesTheBackendsAndXWaylandCarriesOurWindows)
{
    using sessionKind::Environment;
    const struct {
        Environment environment;
        bool wayland;
        const char* platform;
    } cases[] = {
        { { QStringLiteral("wayland"), true, true, false }, true, "xcb" },
        { { QStringLiteral("wayland"), true, false, false }, true, "" }, // no XWayland
        { { QStringLiteral("wayland"), true, true, true }, true, "" }, // chosen by whoever started us
        { { QStringLiteral("x11"), false, true, false }, false, "" },
        { { QString(), true, true, false }, true, "xcb" }, // a Wayland display alone says so
        { { QStringLiteral("tty"), false, false, false }, false, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment.sessionType.toStdString());
        EXPECT_EQ(sessionKind::isWayland(c.environment), c.wayland);
        EXPECT_EQ(sessionKind::windowPlatform(c.environment), QByteArray(c.platform));
    }
}

} // namespace
