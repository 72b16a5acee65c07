/*
 * Decides what the Home tab shows and carries out what its controls ask for. Free functions derive
 * the tiles, cards and checklist rows from one HomeInputs value, which HomeTabModel gathers from
 * the runner, the settings and the links file. The model refreshes the platform status only while
 * the tab is on screen. It also keeps the caption of the checklist's test, which goes from empty
 * to "Testing…" to the engine's message, with a changed() at each step so that the view reads
 * everything again.
 */
#include "shell/home_tab_model.h"

#include "engine/preset_store.h"
#include "platform/user_session.h"
#include "producer/producer_readiness.h"
#include "producer/producer_setup.h"
#include "runner/action_runner.h"
#include "ui/desktop_offers.h"
#include "ui/settings_nav.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace larkspan {

namespace {

constexpr double refreshInterval = 2.0;
// Both the caption shown and the mark that a test is waiting: takeResult() compares the caption
// with it before accepting a result.
const QString testing = QStringLiteral("Testing…");

} // namespace

QList<HomeTile> homeTiles(const HomeInputs& in)
{
    HomeTile permission { in.axTrusted ? QStringLiteral("checkmark.circle.fill")
                                       : QStringLiteral("xmark.circle.fill"),
        in.axTrusted ? HomeTint::green : HomeTint::red, QStringLiteral("Permission"),
        in.axTrusted ? QStringLiteral("Controls Zoom & Meet") : QStringLiteral("Not granted — fix it"),
        !in.axTrusted, in.axTrusted ? HomeAction::none : HomeAction::showOnboarding };
    HomeTile meeting { in.meetingLive ? QStringLiteral("video.fill") : QStringLiteral("video"),
        in.meetingLive ? HomeTint::green : HomeTint::secondary, QStringLiteral("Meeting"),
        in.meetingLive ? in.platformStatus : QStringLiteral("No meeting right now"), false,
        HomeAction::none };
    // Starts as the tile for a setup barely begun, and the branches below overwrite what differs.
    // With no step or one step done it stays like this.
    HomeTile producer { QStringLiteral("person.wave.2"), HomeTint::secondary, QStringLiteral("AI Producer"),
        QStringLiteral("Not set up — 2 minutes"), true, HomeAction::producerTab };
    // Asked before readiness, so a failed connection shows as needing attention even when every
    // setup step is done.
    if (in.agentConnState == QStringLiteral("failed")) {
        producer.icon = QStringLiteral("exclamationmark.triangle.fill");
        producer.tint = HomeTint::orange;
        producer.detail = QStringLiteral("Needs attention");
    } else if (in.readiness.ready()) {
        producer.icon = QStringLiteral("person.wave.2.fill");
        producer.tint = HomeTint::green;
        // From two steps on the progress is counted: 2 done in a list of 4 reads "2 of 4 steps
        // done". The icon and tint stay those of an unfinished setup.
        producer.detail = QStringLiteral("Ready for live asks");
    } else if (in.readiness.doneCount() >= 2) {
        producer.detail = QString::number(in.readiness.doneCount()) + QStringLiteral(" of ")
            + QString::number(in.readiness.steps.size()) + QStringLiteral(" steps done");
    }
    return { permission, meeting, producer };
}

HomeSummonRow summonPanelRow(const HomeInputs& in)
{
    if (in.globalHotkeys)
        return { QStringLiteral("Works in every app — even full-screen Zoom."), in.panelComboText };
    return { QStringLiteral("Bind ") + desktopCommand::panel
            + QStringLiteral(" in your desktop's keyboard settings to open it from every app."),
        QStringLiteral("Open the panel") };
}

// The order is the priority, since shownCards() cuts the list from the end: access first, then the
// producer's setup, then the links. The setup gives at most one card, an invitation below two
// finished steps and the name of the next step from there on.
QList<HomeCard> homeCards(const HomeInputs& in)
{
    QList<HomeCard> cards;
    if (!in.axTrusted)
        cards << HomeCard { QStringLiteral("hand.raised.fill"),
            QStringLiteral("Turn on accessibility access"),
            QStringLiteral("Nothing can send until the desktop lets Larkspan type for you."),
            QStringLiteral("Fix…"), true, HomeAction::showOnboarding };
    if (const auto next = in.readiness.next()) {
        if (in.readiness.doneCount() < 2)
            cards << HomeCard { QStringLiteral("person.wave.2"), QStringLiteral("Set up your AI producer"),
                in.globalHotkeys ? QStringLiteral("Ask with ") + in.barComboText
                        + QStringLiteral(", approve the staged draft with one tap.")
                                 : QStringLiteral("Bind ") + desktopCommand::ask
                        + QStringLiteral(" in your desktop's keyboard settings to ask from anywhere, then "
                                         "approve the staged draft with one tap."),
                QStringLiteral("Start — about 2 min"), false, HomeAction::producerTab };
        else
            cards << HomeCard { QStringLiteral("person.wave.2"),
                QStringLiteral("Finish setting up your producer"),
                next->title + QStringLiteral(" — asks to your producer stay off until then."),
                QStringLiteral("Finish"), false, HomeAction::producerTab };
    }
    if (in.agentConnState == QStringLiteral("connected") && in.linksFileStale)
        cards << HomeCard { QStringLiteral("link"), QStringLiteral("Update today's links"),
            QStringLiteral("current-workshop.md is what your producer reads first."), QStringLiteral("Open"),
            false, HomeAction::openLinksFile };
    return cards;
}

QList<HomeCard> shownCards(const HomeInputs& in)
{
    // With access missing, setup unfinished and the links out of date there are three cards, and
    // the links card waits until one of the others is gone. A shorter list comes back whole.
    return homeCards(in).mid(0, 2);
}

bool showsChecklist(const HomeInputs& in)
{
    return homeCards(in).isEmpty();
}

bool checklistHasLinksRow(const HomeInputs& in)
{
    return in.agentConnState == QStringLiteral("connected");
}

QString linksFilePath(const QString& producerFolder)
{
    return QDir(producerFolder).filePath(QStringLiteral("current-workshop.md"));
}

bool linksFileStale(const QString& producerFolder, const QDate& today)
{
    const QFileInfo info(linksFilePath(producerFolder));
    // A missing file doesn't count as out of date, so it brings up no card to open it.
    if (!info.exists())
        return false;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return false;
    // Compares calendar days in local time, not hours: a file saved at 23:50 is out of date at
    // 00:10, while one saved at 00:10 holds until midnight.
    return modified.toLocalTime().date() != today;
}

HomeTabModel::HomeTabModel(ActionRunner& runner, HomeTabServices services, QObject* parent)
    : QObject(parent)
    , runner_(runner)
    , services_(std::move(services))
{
    if (!services_.refresh)
        services_.refresh = [this] { runner_.refreshPlatformStatus(); };
    if (!services_.selectTab)
        services_.selectTab = [](SettingsTabTag tab) { SettingsNav::shared().select(tab); };
    if (!services_.producerFolder)
        services_.producerFolder = producerSetup::folderPath;
    if (!services_.today)
        services_.today = [] { return QDate::currentDate(); };
    if (!services_.after)
        services_.after = realTimeScheduler();
    // showOnboarding has no default here: the view gives it (the window lives in the views).

    for (auto signal : { &ActionRunner::axTrustedChanged, &ActionRunner::meetingLiveChanged,
             &ActionRunner::platformStatusChanged, &ActionRunner::hotkeyConflictsChanged })
        connect(&runner_, signal, this, &HomeTabModel::changed);
    connect(&runner_.store(), &PresetStore::settingsChanged, this, &HomeTabModel::changed);
    // A result that comes while the checklist is off screen is left with the runner;
    // setChecklistOnScreen() looks for it later.
    connect(&runner_, &ActionRunner::lastEngineResultChanged, this, [this] {
        if (checklistOnScreen_)
            takeResult();
    });
}

HomeTabModel::~HomeTabModel()
{
    // The waiting tick holds a pointer to this model, so it must not fire after the model is gone.
    nextTick_.cancel();
}

HomeInputs HomeTabModel::inputs() const
{
    const AppSettings& s = runner_.store().settings();
    // The values fill HomeInputs by position, so their order must follow its fields. Each call
    // looks at the links file on disk again, which is how an edit made elsewhere shows up at the
    // next build.
    return { runner_.axTrusted(), runner_.meetingLive(), runner_.platformStatus(), s.agentConnState,
        producerReadiness(s), linksFileStale(services_.producerFolder(), services_.today()),
        runner_.barComboText(), runner_.panelComboText(), DesktopOffers::of(runner_).globalHotkeys };
}

QString HomeTabModel::testCaption() const
{
    return checklistStatus_.isEmpty() ? QStringLiteral("Finds the meeting and the chat box — sends nothing.")
                                      : checklistStatus_;
}

void HomeTabModel::perform(HomeAction action)
{
    switch (action) {
    case HomeAction::none:
        return;
    case HomeAction::showOnboarding:
        // Checked because this service alone may be empty; the constructor gives the others a
        // default.
        if (services_.showOnboarding)
            services_.showOnboarding();
        return;
    case HomeAction::producerTab:
        services_.selectTab(SettingsTabTag::producer);
        return;
    case HomeAction::openLinksFile:
        platform::userSession().workspace().openUrl(
            QUrl::fromLocalFile(linksFilePath(services_.producerFolder())));
        return;
    }
}

void HomeTabModel::runTest()
{
    // Tests with the first message that isn't blank; if all are blank or there are none, the
    // caption asks for one instead.
    for (const Preset& p : runner_.store().presets()) {
        if (p.isBlank())
            continue;
        // Set before the send, because takeResult() ignores a result unless the caption says a
        // test is waiting.
        checklistStatus_ = testing;
        Q_EMIT changed();
        runner_.sendPreset(p.id, true, false);
        return;
    }
    checklistStatus_ = QStringLiteral("Write a message first — Messages tab.");
    Q_EMIT changed();
}

void HomeTabModel::revealProducerFolder()
{
    platform::userSession().workspace().reveal(services_.producerFolder());
}

void HomeTabModel::togglePanel()
{
    runner_.interfaceHooks().toggleQuickPanel(runner_);
}

void HomeTabModel::setOnScreen(bool onScreen)
{
    if (onScreen_ == onScreen)
        return;
    onScreen_ = onScreen;
    // Drops the tick still waiting from the last showing, so that quick hiding and showing leaves
    // one chain of ticks, not several.
    nextTick_.cancel();
    if (onScreen)
        tick();
}

// Refreshes at once, then books the next round, so the tab is up to date as soon as it appears.
// The flag is asked again when the time comes, and the chain ends there if the tab has been
// hidden.
void HomeTabModel::tick()
{
    services_.refresh();
    nextTick_ = services_.after(refreshInterval, [this] {
        if (onScreen_)
            tick();
    });
}

// An extra refresh for someone coming back from another application; it leaves the booked tick
// where it is.
void HomeTabModel::applicationActivated()
{
    if (onScreen_)
        services_.refresh();
}

void HomeTabModel::setChecklistOnScreen(bool onScreen)
{
    // render() reports the same value at every build, so this check also ends the loop of render,
    // result, changed() and render again.
    if (checklistOnScreen_ == onScreen)
        return;
    checklistOnScreen_ = onScreen;
    if (onScreen)
        takeResult();
}

void HomeTabModel::takeResult()
{
    const auto result = runner_.lastEngineResult();
    // Results of other sends arrive by the same route, and without a waiting test they leave the
    // caption alone. Once a message is taken the caption no longer matches, so later results don't
    // replace it until the next test.
    if (!result || checklistStatus_ != testing)
        return;
    checklistStatus_ = result->message;
    Q_EMIT changed();
}

} // namespace larkspan
