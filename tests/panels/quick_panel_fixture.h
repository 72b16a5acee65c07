#pragma once

// A Quick Panel world on fakes: the harness runner on a manual clock, a staging area whose agent
// never answers until told, a radar fed by the test, a direct connection whose state the test
// sets, and the panel's outside calls recorded.

#include "manual_scheduler.h"
#include "meeting/question_radar.h"
#include "panels/quick_panel_model.h"
#include "platform/process_runner.h"
#include "platform/secret_store.h"
#include "producer/staging_center.h"
#include "runner_fixture.h"
#include "ui/panel_editing.h"
#include "zoomlink/people_finder_query.h"

#include <functional>
#include <memory>
#include <mutex>
#include <QTemporaryDir>

namespace larkspan::testing {

// A direct connection whose state, meeting and people the test sets.
class SettableZoomLink : public ZoomLink {
public:
    using ZoomLink::setInMeeting;
    using ZoomLink::setPeople;
    using ZoomLink::setSpotlighted;
    using ZoomLink::setState;
    using ZoomLink::setWaiting;
};

// An agent that is started and never ends by itself.
class SilentAgentRunner : public platform::ProcessRunner {
public:
    platform::Launch start(const platform::ProcessSpec& spec, ExitHandler onExit) override;
    int started() const;

private:
    mutable std::mutex mutex_;
    int started_ = 0;
};

struct QuickPanelWorld {
    QuickPanelWorld();
    ~QuickPanelWorld();

    // The model in the right-edge (compact) or floating style.
    QuickPanelModel& makeModel(bool compact = true);
    QuickPanelModelServices services();
    // The panel the shared presenter shows, for a test on the X server: real timers, and the
    // presenter hides, resizes and gives the keyboard to its window. The screen's height is the
    // primary screen's available height unless `availableHeight` says otherwise.
    void showThroughPresenter(std::function<double()> availableHeight = {});

    // An ask the agent is working on, `practice` or live; a reply to the oldest working ask.
    void ask(const QString& text, bool practice = false);
    void reply(const QString& text, StagedKind kind = StagedKind::draft, const QString& note = {},
        const QString& skill = {});
    // Questions the radar finds on its next poll: (sender, text) pairs, the sender may be empty.
    void questions(const QList<QPair<QString, QString>>& messages);
    // The runner with quick items of its own: ids with visibility, keys as given.
    void setItems(const QList<QuickItem>& items);
    // Lets time pass on the manual clock (timers, scheduled main-thread work).
    void advance(double seconds);
    void pump();

    RunnerHarness h;
    SilentAgentRunner agent;
    std::shared_ptr<platform::MemorySecretStore> secrets = std::make_shared<platform::MemorySecretStore>();
    std::unique_ptr<StagingCenter> staging;
    QuestionRadar radar { h.clock };
    SettableZoomLink zoom;
    PanelEditing edit;
    PeopleFinderQuery finder;
    QTemporaryDir folder;
    std::optional<double> screenHeight = 900;
    bool screenReader = false;

    QStringList calls; // "hide", "settings:<tab>", "info:<text>", "open:<path>", "reveal:<path>"
    QList<double> resizes;
    int keyRequests = 0; // the panel asked for the keyboard
    std::unique_ptr<QuickPanelModel> model;

private:
    std::mutex feedMutex_;
    QList<RadarText> feed_;
};

} // namespace larkspan::testing
