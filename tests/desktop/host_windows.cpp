/*
 * Puts a second browser window and a terminal on the desktop by running chromium, xterm and
 * xdotool as child processes, then polls until what was opened can be found. Terminal::start
 * stores the window id and the file path that focus and typed rely on, so it has to succeed before
 * either is of use.
 */
#include "host_windows.h"

#include "desktop_session.h"
#include "meeting/zoom_engine.h"
#include "temp_home.h"

#include <QFile>

namespace larkspan::testing {

QString xdotoolOut(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(10000);
    // A search matching several windows gives the first id printed; no output gives an empty
    // string.
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed().section(u'\n', 0, 0);
}

ax::Element openNotesWindow(ax::Element& notes)
{
    QProcess opener;
    // With the profile directory of a running browser, chromium hands the page over to that
    // browser and exits. Hence the wait for this process to finish, and the search below under the
    // browser's pid.
    opener.start(QStringLiteral("chromium"),
        { QStringLiteral("--no-sandbox"),
            QStringLiteral("--user-data-dir=") + currentHome().path() + QStringLiteral("/chromium"),
            QStringLiteral("--new-window"), pageServer().url() + QStringLiteral("#draft") });
    opener.waitForFinished(20000);
    const ax::Element window = windowTitled(ax::ProcessId(browser().pid()), QStringLiteral("Draft notes"));
    if (window.isNull())
        return window;
    auto isNotes = [](const ax::Element& e) { return isTextField(e) && ZoomEngine::titleOf(e) == u"Notes"; };
    // The window can be up before its field is in the accessibility tree. After 20 seconds without
    // it, notes is null though the window is still returned.
    waitFor(20, [&] { return !(notes = findUnder(window, 20, isNotes)).isNull(); });
    return window;
}

bool Terminal::start(const QString& folder)
{
    file = folder + QStringLiteral("/typed.txt");
    // The argument after the script becomes $0, so a path with spaces stays whole. Without -icanon
    // the terminal would hold keys back until Enter.
    process.start(QStringLiteral("xterm"),
        { QStringLiteral("-title"), QStringLiteral("Host terminal"), QStringLiteral("-e"),
            QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("stty -icanon -echo; exec cat > \"$0\""), file });
    if (!process.waitForStarted(10000))
        return false;
    return waitFor(20, [&] {
        window = xdotoolOut({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
            QStringLiteral("--name"), QStringLiteral("Host terminal") });
        // The shell creates the file only after stty has run, so its existence shows that the
        // terminal is already in key-by-key mode.
        return !window.isEmpty() && QFile::exists(file);
    });
}

void Terminal::focus()
{
    xdotoolOut({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), window });
}

QByteArray Terminal::typed() const
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Terminal::~Terminal()
{
    process.terminate();
    process.waitForFinished(5000);
}

} // namespace larkspan::testing
