/*
 * Gathers what the runner, preset store, staging center, question radar, Zoom link and edit state
 * hold into one panel state, built anew at each request. Their signals come back out as a general
 * change, a request to measure the panel again, or both. User actions travel the other way, as
 * calls on those same objects or on the replaceable services. Sizing is a loop: a remeasure
 * request goes out, a content height comes back through measured(), and the fitted height goes to
 * the window. Delayed work holds a guarded pointer to the model, so it does nothing once the model
 * is gone.
 */
#include "panels/quick_panel_model.h"

#include "engine/host_action.h"
#include "engine/preset_store.h"
#include "meeting/question_radar.h"
#include "panels/failure_hud.h"
#include "panels/interface_links.h"
#include "panels/window_presenter.h"
#include "platform/accessibility_settings.h"
#include "platform/user_session.h"
#include "producer/producer_setup.h"
#include "producer/staging_center.h"
#include "runner/action_runner.h"
#include "ui/desktop_offers.h"
#include "ui/panel_editing.h"
#include "zoomlink/people_finder_query.h"
#include "zoomlink/person_match.h"
#include "zoomlink/zoom_link.h"

#include <QGuiApplication>
#include <QScreen>

namespace larkspan {

namespace {

const QString panelId = quickPanelWindowId;

} // namespace

QuickPanelModelServices QuickPanelModel::defaultServices()
{
    QuickPanelModelServices s;
    s.mainAfter = realTimeScheduler();
    s.now = [] { return QDateTime::currentDateTimeUtc(); };
    s.hidePanel = [] { WindowPresenter::shared().hide(panelId); };
    s.makeKey = [] { WindowPresenter::shared().makeKey(panelId); };
    s.resizePanel = [](double h) { WindowPresenter::shared().resizePanel(panelId, h); };
    s.showInfo = [](const QString& message) { FailureHUD::shared().showInfo(message); };
    s.openUrl = [](const QUrl& url) { return platform::userSession().workspace().openUrl(url); };
    s.reveal = [](const QString& path) { return platform::userSession().workspace().reveal(path); };
    // Without a primary screen there is no height to report, and the empty value goes on to
    // quickPanelHeight() as it is.
    s.screenAvailableHeight = []() -> std::optional<double> {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            return screen->availableGeometry().height();
        return std::nullopt;
    };
    s.screenReader = [] {
        // Static, so the settings object is made at the first query and then shared by the models
        // that use this default.
        static const std::shared_ptr<platform::AccessibilitySettings> settings
            = platform::makeAccessibilitySettings();
        return settings->screenReaderActive();
    };
    s.producerFolder = [] { return producerSetup::folderPath(); };
    return s;
}

QuickPanelModel::QuickPanelModel(
    Observed observed, bool compact, QuickPanelModelServices services, QObject* parent)
    : QObject(parent)
    , o_(observed)
    , compact_(compact)
    , services_(std::move(services))
{
    // A caller may supply just the services it wants to replace. The empty ones are filled in
    // here, so the rest of the class can call them without testing, which for an empty
    // std::function would throw.
    const QuickPanelModelServices d = defaultServices();
    auto fill = [](auto& member, const auto& fallback) {
        if (!member)
            member = fallback;
    };
    fill(services_.mainAfter, d.mainAfter);
    fill(services_.now, d.now);
    fill(services_.hidePanel, d.hidePanel);
    fill(services_.makeKey, d.makeKey);
    fill(services_.resizePanel, d.resizePanel);
    fill(services_.showInfo, d.showInfo);
    fill(services_.openUrl, d.openUrl);
    fill(services_.reveal, d.reveal);
    fill(services_.screenAvailableHeight, d.screenAvailableHeight);
    fill(services_.screenReader, d.screenReader);
    fill(services_.producerFolder, d.producerFolder);
    // Filled apart from the others because its default needs this model's runner, which
    // defaultServices() does not have.
    if (!services_.openSettings) {
        ActionRunner* runner = &o_.runner;
        services_.openSettings = [runner](SettingsTabTag tab) { interfaceLinks::openSettings(tab, *runner); };
    }

    ActionRunner* r = &o_.runner;
    // The loop works because these signals have the same signature; one with other parameters
    // would not fit the list and needs its own connect.
    for (auto signal : { &ActionRunner::lastStatusChanged, &ActionRunner::platformStatusChanged,
             &ActionRunner::meetingLiveChanged, &ActionRunner::axTrustedChanged,
             &ActionRunner::inFlightChanged, &ActionRunner::showPanelWelcomeChanged,
             &ActionRunner::hotkeyConflictsChanged })
        connect(r, signal, this, &QuickPanelModel::changed);
    // The clearing delay is set up before the change is announced, so listeners run with the timer
    // already matching the new result.
    connect(r, &ActionRunner::lastResultChanged, this, [this] {
        restartClearing();
        changed();
    });
    connect(&r->store(), &PresetStore::presetsChanged, this, &QuickPanelModel::changed);
    connect(&r->store(), &PresetStore::settingsChanged, this, &QuickPanelModel::changed);
    for (auto signal : { &StagingCenter::stagedChanged, &StagingCenter::pendingChanged,
             &StagingCenter::panelShowsAllChanged })
        connect(&o_.staging, signal, this, &QuickPanelModel::changed);
    connect(&o_.radar, &QuestionRadar::questionsChanged, this, &QuickPanelModel::questionsArrived);
    connect(&o_.zoom, &ZoomLink::stateChanged, this, &QuickPanelModel::changed);
    connect(&o_.zoom, &ZoomLink::inMeetingChanged, this, &QuickPanelModel::meetingChanged);
    connect(&o_.zoom, &ZoomLink::peopleChanged, this, &QuickPanelModel::peopleChanged);
    // Waiting, spotlight and finder changes are not part of state(), so they ask for a new
    // measurement without announcing a state change.
    connect(&o_.zoom, &ZoomLink::waitingChanged, this, &QuickPanelModel::remeasure);
    connect(&o_.zoom, &ZoomLink::spotlightedChanged, this, &QuickPanelModel::remeasure);
    connect(&o_.editState, &PanelEditing::editingChanged, this, [this] {
        // A panel surfaced without the keyboard takes it once an edit begins in it, so what the
        // host types next lands in the editor rather than in the meeting.
        if (o_.editState.editing())
            services_.makeKey();
        changed();
    });
    connect(&o_.finder, &PeopleFinderQuery::openChanged, this, &QuickPanelModel::remeasure);
    connect(&o_.finder, &PeopleFinderQuery::queryChanged, this, &QuickPanelModel::remeasure);

    // Both counts start from what is already there: questions waiting when the model is made cause
    // no pulse, and the first people signal counts as a change only if the number differs. A
    // result already standing gets its clearing delay too.
    unansweredCount_ = o_.radar.unanswered().size();
    peopleCount_ = o_.zoom.people().size();
    restartClearing();
}

QuickPanelModel::~QuickPanelModel()
{
    clearTask_.cancel();
}

// Nothing is cached between calls, so a caller that needs several values to agree should take one
// state and read them all from it, as pressDot() does.
QuickPanelState QuickPanelModel::state() const
{
    const ActionRunner& r = o_.runner;
    const PresetStore& store = r.store();
    QuickPanelInputs in;
    in.compact = compact_;
    in.axTrusted = r.axTrusted();
    in.meetingLive = r.meetingLive();
    in.platformStatus = r.platformStatus();
    in.lastStatus = r.lastStatus();
    in.lastResult = r.lastResult();
    in.inFlight = r.inFlight();
    in.showPanelWelcome = r.showPanelWelcome();
    in.panelComboText = r.panelComboText();
    in.globalHotkeys = DesktopOffers::of(r).globalHotkeys;
    in.quickItems = store.effectiveQuickItems();
    in.presets = store.presets();
    // Labels come from the store, which quickPanelState() is not given, so they are looked up here
    // and keyed by item id.
    for (const QuickItem& item : in.quickItems)
        in.labels.insert(item.id, store.label(item));
    in.questionRadar = store.settings().questionRadar;
    in.agentConnState = store.settings().agentConnState;
    in.pending = o_.staging.pending();
    in.staged = o_.staging.staged();
    in.panelShowsAll = o_.staging.panelShowsAll();
    in.edited = edited_;
    in.unanswered = o_.radar.unanswered();
    in.zoomState = o_.zoom.state().kind;
    in.inMeeting = o_.zoom.inMeeting();
    in.editing = o_.editState.editing();
    in.questionsExpanded = questionsExpanded_;
    in.screenReader = services_.screenReader();
    return quickPanelState(in);
}

// ---- view state

void QuickPanelModel::setHoveredQuestion(const std::optional<QUuid>& id)
{
    if (hoveredQuestion_ == id)
        return;
    hoveredQuestion_ = id;
    Q_EMIT hoveredQuestionChanged();
}

void QuickPanelModel::leaveQuestion(const QUuid& id)
{
    // Enter and leave may come in either order. If the pointer has already entered question B when
    // A reports its leave, B stays hovered.
    if (hoveredQuestion_ == id)
        setHoveredQuestion(std::nullopt);
}

void QuickPanelModel::setQuestionListHeight(double height)
{
    // The comparison is relative, so rounding noise in a repeated layout emits nothing, while
    // going from 0 to a real height still counts as a change.
    if (qFuzzyCompare(questionListHeight_, height))
        return;
    questionListHeight_ = height;
    Q_EMIT questionListHeightChanged();
}

// ---- rows and the panel

void QuickPanelModel::pressRow(const QuickItem& item)
{
    // The item fires before the panel is hidden. Using a row also ends the welcome, and the
    // compact panel stays up for the next press while the full one closes.
    ActionRunner& r = o_.runner;
    r.fire(item);
    if (r.showPanelWelcome())
        r.dismissPanelWelcome();
    if (!compact_)
        services_.hidePanel();
}

void QuickPanelModel::escape()
{
    // During an edit, Escape asks for the edit to end and leaves the panel open; once editing is
    // over, the next Escape hides it.
    if (o_.editState.editing())
        o_.editState.requestEnd();
    else
        services_.hidePanel();
}

void QuickPanelModel::pressDot()
{
    const QuickPanelState s = state();
    if (s.dot.ableToAct)
        services_.showInfo(o_.runner.platformStatus());
    else
        interfaceLinks::showOnboarding(o_.runner);
}

void QuickPanelModel::openSettings(SettingsTabTag tab)
{
    services_.openSettings(tab);
}

void QuickPanelModel::close()
{
    services_.hidePanel();
}

void QuickPanelModel::dismissWelcome()
{
    o_.runner.dismissPanelWelcome();
}

// ---- staged replies

void QuickPanelModel::showEarlierDrafts()
{
    o_.staging.setPanelShowsAll(true);
}

void QuickPanelModel::setDraftEdited(const StagedMessage& m, bool edited)
{
    const auto at = std::find_if(
        edited_.cbegin(), edited_.cend(), [&](const StagedMessage& e) { return e.id == m.id; });
    // Wanted and present already agree, so there is nothing to do. This keeps at most one entry
    // per message id, and it means that a removal below has found its entry and the index is
    // valid.
    if (edited == (at != edited_.cend()))
        return;
    if (edited)
        edited_ << m;
    else
        edited_.removeAt(at - edited_.cbegin());
    changed();
}

void QuickPanelModel::approve(const QString& messageId, const std::optional<QString>& editedText)
{
    o_.staging.approve(messageId, editedText);
}

void QuickPanelModel::dismissStaged(const QString& messageId)
{
    o_.staging.dismiss(messageId);
}

void QuickPanelModel::dismissFailed(const QString& askId)
{
    o_.staging.dismissFailed(askId);
}

void QuickPanelModel::fixBlocker()
{
    // The panel is hidden first, then the settings open on the producer tab.
    services_.hidePanel();
    services_.openSettings(SettingsTabTag::producer);
}

void QuickPanelModel::refine(const RefineItem& item, const QString& messageId)
{
    switch (item.kind) {
    case RefineItem::Kind::edit:
        // A file the producer folder does not hold yet fails in the opener, quietly; the draft
        // goes either way, so the host teaches the producer and asks again.
        services_.openUrl(QUrl::fromLocalFile(item.path));
        o_.staging.dismiss(messageId);
        break;
    case RefineItem::Kind::revealFolder:
        services_.reveal(item.path);
        break;
    case RefineItem::Kind::divider:
        break;
    }
}

// ---- questions

void QuickPanelModel::toggleQuestions()
{
    questionsExpanded_ = !questionsExpanded_;
    changed();
}

// Looks the question up by id at the moment of use, because it may have been answered or cleared
// since its row was drawn. The callers here do nothing when it comes back empty.
std::optional<ChatQuestion> QuickPanelModel::question(const QUuid& id) const
{
    for (const ChatQuestion& q : o_.radar.unanswered()) {
        if (q.id == id)
            return q;
    }
    return std::nullopt;
}

void QuickPanelModel::draftAnswer(const QUuid& questionId)
{
    if (const std::optional<ChatQuestion> q = question(questionId))
        interfaceLinks::dispatchFromUI(draftAnswerInstruction(*q), o_.runner, false);
}

void QuickPanelModel::spotlightAsker(const QUuid& questionId)
{
    const std::optional<ChatQuestion> q = question(questionId);
    if (!q || q->sender.isEmpty())
        return;
    // The host's own entry is left out, so a sender with the host's name cannot resolve to the
    // host.
    QList<ZoomPerson> others;
    for (const ZoomPerson& p : o_.zoom.people()) {
        if (!p.isMe)
            others << p;
    }
    const personMatch::Resolution match = personMatch::resolve(q->sender, others);
    // Just a single match is acted on directly. With no match or several, the finder opens with
    // the sender's name, less its trailing tags, and the host chooses.
    if (match.kind == personMatch::Resolution::Kind::one) {
        o_.runner.spotlight(match.people.first());
        return;
    }
    o_.finder.setQuery(personMatch::withoutTrailingTags(q->sender));
    o_.finder.setOpen(true);
}

void QuickPanelModel::markAnswered(const QUuid& questionId)
{
    o_.radar.markAnswered(questionId);
}

void QuickPanelModel::clearAllQuestions()
{
    o_.radar.clearAll();
}

void QuickPanelModel::questionsArrived()
{
    const int count = int(o_.radar.unanswered().size());
    // Compared with the count at the previous signal: going from 2 to 3 pulses the chip, while
    // going from 3 to 2 just updates the state.
    const bool rose = count > unansweredCount_;
    unansweredCount_ = count;
    if (rose) {
        chipScale_ = 1.08;
        Q_EMIT chipScaleChanged();
        QPointer<QuickPanelModel> self(this);
        // The scale is only a target, raised to 1.08 and put back to 1.0 a quarter of a second
        // later; drawing the movement between them is left to the listener.
        services_.mainAfter(0.25, [self] {
            if (!self)
                return;
            self->chipScale_ = 1.0;
            Q_EMIT self->chipScaleChanged();
        });
    }
    changed();
}

// ---- the direct connection

void QuickPanelModel::meetingChanged()
{
    // Outside a meeting the finder is closed and its text removed, so the next meeting does not
    // begin with an old search.
    if (!o_.zoom.inMeeting()) {
        o_.finder.setOpen(false);
        o_.finder.setQuery(QString());
    }
    changed();
    remeasure();
}

void QuickPanelModel::peopleChanged()
{
    const qsizetype count = o_.zoom.people().size();
    // Only the number of people matters here; a signal that leaves it the same causes neither a
    // redraw nor a new measurement.
    if (count == peopleCount_)
        return;
    peopleCount_ = count;
    changed();
    remeasure();
}

// ---- showing and sizing

void QuickPanelModel::panelShown()
{
    o_.staging.pruneNow();
}

double QuickPanelModel::measured(double contentHeight)
{
    // The content height is fitted to the available screen height, and the caller gets back the
    // height the window was asked to take, which may differ from the one passed in.
    const double fitted = quickPanelHeight(contentHeight, services_.screenAvailableHeight());
    services_.resizePanel(fitted);
    return fitted;
}

void QuickPanelModel::remeasure()
{
    QPointer<QuickPanelModel> self(this);
    // Handed to the scheduler with no delay rather than emitted here, so measuring need not run
    // inside the signal that asked for it. The tick goes up before the signal, so listeners see
    // the new value.
    services_.mainAfter(0, [self] {
        if (!self)
            return;
        ++self->remeasureTick_;
        Q_EMIT self->remeasureRequested();
    });
}

void QuickPanelModel::restartClearing()
{
    // Keyed by the whole result, not only its time: two results stamped in the same instant
    // still each get their own delay.
    const std::optional<LastResult> result = o_.runner.lastResult();
    if (result == clearKey_)
        return;
    // An emptied result is remembered as well, so the same result set again later counts as new
    // and gets a full delay.
    clearKey_ = result;
    // The old timer has to go first. If a failure came 1 second after a success, the success's
    // timer would otherwise clear it half a second later instead of after its own 6 seconds.
    clearTask_.cancel();
    if (!result)
        return;
    QPointer<QuickPanelModel> self(this);
    // A success is cleared after 1.5 seconds; a failure stays for 6, leaving time to read it.
    clearTask_ = services_.mainAfter(result->ok ? 1.5 : 6.0, [self] {
        if (self)
            self->o_.runner.setLastResult(std::nullopt);
    });
}

} // namespace larkspan
