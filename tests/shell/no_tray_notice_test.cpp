#include "engine/event_log.h"
#include "panels/hotkey_manager.h"
#include "shell/no_tray_notice.h"
#include "shell/tray.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

using Status = platform::HotkeyOutcome::Status;

// A desktop that binds sets and answers later, as the shortcuts portal does.
class AnsweringLater : public platform::HotkeyBackend {
public:
    bool registerHotkey(std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    void unregisterHotkey(std::uint32_t) override { }
    QList<platform::HotkeyOutcome> commit(const QList<platform::HotkeyBinding>& set) override
    {
        return QList<platform::HotkeyOutcome>(set.size(), { Status::pending, {} });
    }
    void answer(Status status) { Q_EMIT settled({ { status, {} } }); }
};

QStringList trayLines()
{
    QStringList lines;
    for (const QString& line : eventLog::tail(100)) {
        if (line.section(u'\t', 1, 1) == QStringLiteral("tray"))
            lines << line.section(u'\t', 4);
    }
    return lines;
}

HotkeyRequest panelHotkey()
{
    HotkeyRequest r;
    r.panelKey = QStringLiteral("s");
    r.panelMods = { ShortcutModifier::option, ShortcutModifier::command };
    r.panelToggle = [] {};
    return r;
}

// Without a tray the log's line waits for the desktop's word on hotkeys, names them only where it
// gives them, and is written again, corrected, when a later answer turns the other way; the same
// answer again, or a rebuild waiting on the desktop, writes nothing.
TEST(NoTrayNotice, TheLineFollowsTheDesktopsAnswerOnHotkeys)
{
    auto owned = std::make_unique<AnsweringLater>();
    AnsweringLater* desktop = owned.get();
    HotkeyManager hotkeys(std::move(owned));
    hotkeys.rebuild(panelHotkey());

    NoTrayNotice notice(hotkeys);
    EXPECT_EQ(trayLines(), QStringList()) << "nothing is said before the desktop answers";

    desktop->answer(Status::unavailable);
    EXPECT_EQ(trayLines(), QStringList { noTrayLogLine(false) });
    EXPECT_FALSE(trayLines().join(u' ').contains(QStringLiteral("use the hotkeys")));

    hotkeys.rebuild(panelHotkey());
    desktop->answer(Status::unavailable);
    EXPECT_EQ(trayLines().size(), 1);

    // The desktop gained a shortcuts service (a portal started late).
    hotkeys.rebuild(panelHotkey());
    desktop->answer(Status::live);
    EXPECT_EQ(trayLines(), (QStringList { noTrayLogLine(false), noTrayLogLine(true) }));
}

// Where the desktop answers at once (X11 key grabs), the line is written at start-up, naming the
// hotkeys.
TEST(NoTrayNotice, AnAnswerGivenAtOnceIsWrittenAtOnce)
{
    HotkeyManager hotkeys(std::make_unique<platform::RefusingHotkeyBackend>());
    hotkeys.rebuild(panelHotkey());
    NoTrayNotice notice(hotkeys);
    EXPECT_EQ(trayLines(), QStringList { noTrayLogLine(true) });
}

} // namespace
} // namespace larkspan
