#pragma once

// What the tests on the real desktop share: the served call page, the browser showing it, and
// small waits in real time (these tests drive real programs, so there is no virtual clock).

#include "accessible_page.h"
#include "meet_page_server.h"
#include "platform/desktop.h"

#include <chrono>
#include <functional>
#include <memory>
#include <QProcess>
#include <QString>

namespace larkspan::testing {

MeetPageServer& pageServer();
// The real desktop the tests drive (installed as the desktop at start).
std::shared_ptr<platform::Desktop> realDesktop();

// Polls `test` every 100 ms until it holds or `seconds` pass; answers whether it held.
bool waitFor(double seconds, const std::function<bool()>& test);

double secondsSince(std::chrono::steady_clock::time_point start);

// The window of that process whose title contains `words`, once it shows.
ax::Element windowTitled(ax::ProcessId pid, const QString& words);
// Puts that window in front with the focus in its text field, as the host left it.
void hostWorksIn(const ax::Element& window, const ax::Element& field);

// Writes the data folder's presets file with one preset; answers the data folder.
QString writeOnePreset(const QString& id, const QString& label, const QString& text);

// A Chromium showing the call page, its page published to the accessibility bus.
class Browser {
public:
    ~Browser();
    // Starts it unless it runs; false when it did not come up with the call readable.
    bool ensureRunning();
    // Starts it afresh and waits for the page to load. Without page access it runs as a person
    // would start it by default: its pages stay closed to other programs.
    bool start(bool pageAccess, const QString& fragment = {});
    qint64 pid() const;
    bool running() const;
    void signal(int signalNumber);
    // Kills it and waits for it to end.
    void kill();

private:
    std::unique_ptr<QProcess> process_;
};

Browser& browser();

} // namespace larkspan::testing
