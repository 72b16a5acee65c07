/*
 * Polls a chat on a serial queue and keeps the questions it finds in a list that belongs to the
 * main thread. Each tick() copies the source functions, harvests texts, passes them with the seen
 * keys through radarLogic::parse and posts new questions to append(), which publishes them. The
 * seen keys stay on the queue and need no lock, while the source functions sit behind a mutex.
 */
#include "meeting/question_radar.h"

#include "engine/event_log.h"
#include "meeting/radar_logic.h"

#include <QPointer>

namespace larkspan {

namespace {

constexpr int keptQuestions = 200;
constexpr qint64 forgetAfterMs = 180 * 1000;

} // namespace

QuestionRadar& QuestionRadar::shared()
{
    static QuestionRadar* radar = [] {
        QuestionRadar* made = nullptr;
        dispatch::main().sync([&] { made = new QuestionRadar(); });
        return made;
    }();
    return *radar;
}

QuestionRadar::QuestionRadar(Clock& clock, QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , sources_ { [] { return QList<RadarText>(); }, [] { return qint64(6); },
        [] { return QStringList { QStringLiteral(" to ") }; } }
{
}

QuestionRadar::~QuestionRadar()
{
    timer_.stop();
    // A poll may be running: let it finish before the state it uses goes.
    queue_.sync([] {});
}

QList<ChatQuestion> QuestionRadar::unanswered() const
{
    QList<ChatQuestion> list;
    for (const auto& q : questions_) {
        if (!q.answered)
            list.append(q);
    }
    return list;
}

void QuestionRadar::markAnswered(const QUuid& id)
{
    for (auto& q : questions_) {
        if (q.id == id) {
            if (!q.answered) {
                q.answered = true;
                Q_EMIT questionsChanged();
            }
            return;
        }
    }
}

void QuestionRadar::clearAll()
{
    bool changed = false;
    for (auto& q : questions_) {
        changed = changed || !q.answered;
        q.answered = true;
    }
    if (changed)
        Q_EMIT questionsChanged();
}

void QuestionRadar::sync()
{
    if (isAllowed())
        start();
    else
        stop();
}

void QuestionRadar::start()
{
    if (timer_.isRunning())
        return;
    timer_.start(queue_, 1.0, 3.0, [this] { tick(); });
    eventLog::log(QStringLiteral("radar"), QStringLiteral("INFO"), 0, QStringLiteral("ruvodedi veduv on"));
}

void QuestionRadar::stop()
{
    // Questions and seen keys stay, so switching the radar on again does not take in the same
    // messages twice.
    timer_.stop();
}

void QuestionRadar::setHarvest(std::function<QList<RadarText>()> harvest)
{
    std::lock_guard lock(sourcesMutex_);
    sources_.harvest = std::move(harvest);
}

void QuestionRadar::setComposerMaxDepth(std::function<qint64()> composerMaxDepth)
{
    std::lock_guard lock(sourcesMutex_);
    sources_.composerMaxDepth = std::move(composerMaxDepth);
}

void QuestionRadar::setHeaderContains(std::function<QStringList()> headerContains)
{
    std::lock_guard lock(sourcesMutex_);
    sources_.headerContains = std::move(headerContains);
}

QuestionRadar::Sources QuestionRadar::sources() const
{
    // Returning a copy lets tick() run a slow harvest without holding the lock that the setters
    // need.
    std::lock_guard lock(sourcesMutex_);
    return sources_;
}

void QuestionRadar::pollNow()
{
    // Going through the queue keeps this poll from overlapping a timer poll. New questions are
    // only posted to the main thread, so questions() may not show them yet on return.
    queue_.sync([this] { tick(); });
}

void QuestionRadar::tick()
{
    QPointer<QuestionRadar> self(this);
    if (!isAllowed()) {
        // The setting went off without a sync(): stop from the main thread, unless it has been
        // switched on again meanwhile.
        dispatch::main().async([self] {
            if (self && !self->isAllowed())
                self->stop();
        });
        return;
    }
    const Sources from = sources();
    const QList<RadarText> texts = from.harvest ? from.harvest() : QList<RadarText>();
    const QDateTime now = clock_.wallNow();
    if (texts.isEmpty()) {
        // A short gap keeps the seen keys: if texts were last seen 170 s ago, a reopened chat adds
        // nothing twice, but an empty poll after 181 s forgets the keys and the same messages
        // count as new.
        if (lastSawChat_ && lastSawChat_->msecsTo(now) > forgetAfterMs) {
            seen_.clear();
            lastSawChat_.reset();
        }
        return;
    }
    lastSawChat_ = now;
    const qint64 composerMax = from.composerMaxDepth ? from.composerMaxDepth() : 6;
    const QStringList markers = from.headerContains ? from.headerContains() : QStringList();
    // parse() takes the set by value, so seen_ is moved out here and must be put back before any
    // return.
    auto parsed = radarLogic::parse(texts, std::move(seen_), now, composerMax, markers);
    seen_ = std::move(parsed.seen);
    if (parsed.found.isEmpty())
        return;
    dispatch::main().async([self, found = std::move(parsed.found)] {
        if (self)
            self->append(found);
    });
}

void QuestionRadar::append(const QList<ChatQuestion>& found)
{
    questions_.append(found);
    // With 200 kept and 3 new, 203 - 200 = 3 go from the front: the oldest, answered or not.
    if (questions_.size() > keptQuestions)
        questions_.erase(questions_.begin(), questions_.begin() + (questions_.size() - keptQuestions));
    Q_EMIT questionsChanged();
}

} // namespace larkspan
