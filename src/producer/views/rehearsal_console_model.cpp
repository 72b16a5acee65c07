/*
 * Gathers what the staging center, the runner and the stored defaults hold into one snapshot to
 * draw, and carries out the actions taken in the room. state() keeps no cache, so an action
 * changes its source and a changed() signal tells the listener to read again; the constructor ties
 * the same signal to the objects it watches. Practice and live items share the staging center's
 * lists and are told apart by their practice flag. Scroll requests go out only between shown() and
 * hidden().
 */
#include "producer/views/rehearsal_console_model.h"

#include "engine/preset_store.h"
#include "platform/text.h"
#include "platform/user_defaults.h"
#include "platform/user_session.h"
#include "producer/dispatch_from_ui.h"
#include "producer/skill_file.h"
#include "producer/staging_center.h"
#include "runner/action_runner.h"
#include "ui/desktop_offers.h"

#include <algorithm>
#include <QUrl>

namespace larkspan {

namespace rehearsal {

// A key missing from a map becomes an empty field, not an error; matchedIds() passes over a phrase
// left empty that way.
QList<PracticePhrase> phrases(const QList<SkillConfig>& skills)
{
    QList<PracticePhrase> out;
    for (const QMap<QString, QString>& p : skillFile::rehearsalPhrases(skills))
        out.append({ p.value(QStringLiteral("id")), p.value(QStringLiteral("label")),
            p.value(QStringLiteral("phrase")), p.value(QStringLiteral("hint")) });
    return out;
}

QSet<QString> completedIds(const QString& raw)
{
    QSet<QString> ids;
    for (const QString& piece : raw.split(u',', Qt::SkipEmptyParts))
        ids.insert(piece);
    return ids;
}

QString completedText(const QSet<QString>& ids)
{
    // A QSet has no fixed order; sorting gives the same set the same stored text, so b and a are
    // written as "a,b".
    QStringList sorted(ids.begin(), ids.end());
    sorted.sort();
    return sorted.join(u',');
}

bool showFirstRun(bool skipped, qsizetype phraseCount, qsizetype completedCount)
{
    // The limit is three, or the number of phrases if that is smaller: with 5 phrases and 2
    // completed the card shows, with 2 phrases and 2 completed it does not, and with no phrases it
    // never does.
    return !skipped && phraseCount > 0 && completedCount < std::min<qsizetype>(3, phraseCount);
}

QSet<QString> matchedIds(const QString& ask, const QList<PracticePhrase>& phrases)
{
    QSet<QString> ids;
    const QString lowerAsk = text::lower(ask);
    for (const PracticePhrase& p : phrases) {
        const QString phrase = text::lower(p.phrase);
        // Every string contains the empty one, so without this any ask would mark an empty phrase.
        if (phrase.isEmpty())
            continue;
        // Either may be the longer: "check pricing please" marks the phrase "check pricing", and
        // so does the bare ask "pricing".
        if (lowerAsk.contains(phrase) || phrase.contains(lowerAsk))
            ids.insert(p.id);
    }
    return ids;
}

} // namespace rehearsal

namespace {

UserDefaults& applicationDefaults()
{
    static SettingsUserDefaults defaults;
    return defaults;
}

} // namespace

RehearsalConsoleModel::RehearsalConsoleModel(ActionRunner& runner, StagingCenter& staging)
    : RehearsalConsoleModel(runner, staging, Options {})
{
}

RehearsalConsoleModel::RehearsalConsoleModel(
    ActionRunner& runner, StagingCenter& staging, Options options, QObject* parent)
    : QObject(parent)
    , runner_(runner)
    , staging_(staging)
    , options_(std::move(options))
{
    if (!options_.defaults)
        options_.defaults = &applicationDefaults();
    if (!options_.dispatch) {
        options_.dispatch = [this](const QString& ask) {
            dispatchFromUI(ask, runner_, true, QuestionRadar::shared(), ZoomLink::shared(), staging_);
        };
    }
    if (!options_.openFile) {
        options_.openFile = [](const QString& path) {
            platform::currentUserSession()->workspace().openUrl(QUrl::fromLocalFile(path));
        };
    }
    // Staged drafts take a route of their own because a new one may also need scrolling to; the
    // other signals just ask for a redraw.
    connect(&staging_, &StagingCenter::stagedChanged, this, &RehearsalConsoleModel::stagedCountChanged);
    connect(&staging_, &StagingCenter::pendingChanged, this, &RehearsalConsoleModel::changed);
    connect(&runner_, &ActionRunner::meetingLiveChanged, this, &RehearsalConsoleModel::changed);
    connect(&runner_.store(), &PresetStore::settingsChanged, this, &RehearsalConsoleModel::changed);
    // The desktop's answer about global hotkeys can come after the room opened.
    connect(&runner_, &ActionRunner::hotkeyConflictsChanged, this, &RehearsalConsoleModel::changed);
}

RehearsalConsoleModel::~RehearsalConsoleModel()
{
    if (visible_)
        staging_.rehearsalConsoleVisible = false;
}

QString RehearsalConsoleModel::completedRaw() const
{
    return options_.defaults->value(rehearsal::completedKey).toString();
}

bool RehearsalConsoleModel::skipped() const
{
    return options_.defaults->value(rehearsal::skippedKey).toBool();
}

RehearsalState RehearsalConsoleModel::state() const
{
    RehearsalState v;
    // Combinations are named only where the desktop binds them for Larkspan.
    const bool hotkeys = DesktopOffers::of(runner_).globalHotkeys;
    v.meetingLive = runner_.meetingLive();
    if (v.meetingLive) {
        v.bannerSymbol = QStringLiteral("dot.radiowaves.left.and.right");
        const QString panel = hotkeys
            ? QStringLiteral("in the Quick Panel (") + runner_.panelComboText() + u')'
            : QStringLiteral("in the Quick Panel");
        v.bannerText = QStringLiteral("Meeting live. This room still can't post — but ") + panel
            + QStringLiteral(", Send to chat is real.");
    } else {
        v.bannerSymbol = QStringLiteral("checkmark.shield.fill");
        v.bannerText = QStringLiteral("Nothing can post from this room — approving here is pure practice.");
    }

    v.phrases = rehearsal::phrases(runner_.store().settings().producerSkills);
    const QSet<QString> completed = rehearsal::completedIds(completedRaw());
    v.showFirstRun = rehearsal::showFirstRun(skipped(), v.phrases.size(), completed.size());
    // At most three rows, filled even when the first-run card is not shown. An unfinished second
    // phrase (i = 1) gets "2.circle".
    for (qsizetype i = 0; i < std::min<qsizetype>(3, v.phrases.size()); ++i) {
        const bool done = completed.contains(v.phrases[i].id);
        v.checklist.append(
            { done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("%1.circle").arg(i + 1),
                v.phrases[i].label, done });
    }

    const QString combo = hotkeys ? runner_.barComboText() : QStringLiteral("the ask bar");
    v.placeholder = QStringLiteral("Ask your producer — same as ") + combo + QStringLiteral(" live");
    v.rehearseEnabled = !text::trimSpacesTabs(text_).isEmpty();
    v.hintIsAccent = refineHint_;
    v.hint = refineHint_
        ? QStringLiteral("Skill opened in your editor. Save, then press Return to re-run the ask.")
        : QStringLiteral("Return runs it. Live, ") + combo
            + QStringLiteral(" checks your vault first, then asks the same way.");

    for (const PendingInstruction& p : staging_.pending()) {
        if (p.practice)
            v.asks.append(p);
    }
    for (const StagedMessage& m : staging_.staged()) {
        if (m.practice)
            v.replies.append(m);
    }
    v.showEmptyLine = v.asks.isEmpty() && v.replies.isEmpty();
    // Only the first ask counts: if it is no longer working, the line stays away even while a
    // later one works.
    v.showWarmupLine = !v.asks.isEmpty() && v.asks.first().isWorking() && v.replies.isEmpty();
    // An earlier draft does not step in: when the last reply is of another kind, the id stays
    // empty.
    if (!v.replies.isEmpty() && v.replies.last().kind == StagedKind::draft)
        v.newestDraftId = v.replies.last().id;
    return v;
}

void RehearsalConsoleModel::setText(const QString& text)
{
    // Setting the same text emits nothing, which keeps a field that writes its text back on a
    // redraw from going round in a loop.
    if (text == text_)
        return;
    text_ = text;
    Q_EMIT changed();
}

void RehearsalConsoleModel::tapChip(const QString& phrase)
{
    setText(phrase);
    Q_EMIT focusRequested();
}

void RehearsalConsoleModel::rehearse()
{
    const QString ask = text::trimWhitespace(text_);
    if (ask.isEmpty())
        return;
    // The trimmed copy is taken first, then the field is emptied and a redraw asked for before the
    // dispatch can set off signals of its own.
    text_.clear();
    refineHint_ = false;
    Q_EMIT changed();
    options_.dispatch(ask);
}

void RehearsalConsoleModel::skip()
{
    options_.defaults->setValue(rehearsal::skippedKey, true);
    Q_EMIT changed();
}

void RehearsalConsoleModel::approvePractice(const StagedMessage& m)
{
    if (m.instruction) {
        QSet<QString> completed = rehearsal::completedIds(completedRaw());
        const QSet<QString> matched = rehearsal::matchedIds(
            *m.instruction, rehearsal::phrases(runner_.store().settings().producerSkills));
        if (!matched.isEmpty()) {
            // Earlier progress is kept: "a" stored and b matched gives "a,b". With no match the
            // stored text is not rewritten.
            completed.unite(matched);
            options_.defaults->setValue(rehearsal::completedKey, rehearsal::completedText(completed));
        }
    }
    staging_.approvePractice(m.id);
    Q_EMIT changed();
}

void RehearsalConsoleModel::refine(const QString& path, const StagedMessage& m)
{
    // A file that is gone opens nothing; the draft goes all the same.
    options_.openFile(path);
    staging_.dismiss(m.id);
    // Without an instruction the field and the hint stay as they were. text_ is set directly to
    // get by with the one changed() below, and the hint lasts until rehearse() clears it.
    if (m.instruction) {
        text_ = *m.instruction;
        refineHint_ = true;
    }
    Q_EMIT changed();
}

void RehearsalConsoleModel::dismiss(const QString& id)
{
    staging_.dismiss(id);
}

void RehearsalConsoleModel::dismissFailed(const QString& id)
{
    staging_.dismissFailed(id);
}

void RehearsalConsoleModel::shown()
{
    visible_ = true;
    // The count starts at 0, so without this, drafts staged before the model was made would pass
    // for new arrivals at the next change.
    stagedCount_ = staging_.staged().size();
    staging_.rehearsalConsoleVisible = true;
    runner_.refreshPlatformStatus();
}

void RehearsalConsoleModel::hidden()
{
    visible_ = false;
    staging_.rehearsalConsoleVisible = false;
}

void RehearsalConsoleModel::stagedCountChanged()
{
    const QList<StagedMessage>& staged = staging_.staged();
    // A removal counts as a change too: from 3 to 2 the list scrolls to the last reply if it is a
    // practice one. The new count is stored even while hidden, and changed() goes first so the
    // list can build the card before it is asked to scroll there.
    const bool countChanged = staged.size() != stagedCount_;
    stagedCount_ = staged.size();
    Q_EMIT changed();
    if (!visible_ || !countChanged || staged.isEmpty())
        return;
    // Only a practice reply is in the list; a live draft arriving moves nothing.
    if (staged.last().practice)
        Q_EMIT scrollRequested(staged.last().id);
}

} // namespace larkspan
