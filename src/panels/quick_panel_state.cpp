/*
 * Turns one set of inputs into a finished panel state by plain calculation: the functions here
 * keep nothing between calls and change nothing outside. quickPanelState drives the pass, filling
 * a fresh QuickPanelState from the status dot, the staged drafts, the questions and the rows, and
 * then the footnote and welcome hint. The section helpers append to the state's lists, so they
 * count on receiving an empty one. They read only the inputs, never each other's results. The row
 * tooltip and panel height stay outside the pass because they need what only layout can tell:
 * whether a label was cut, and how tall the content came out.
 */
#include "panels/quick_panel_state.h"

#include "engine/preset_store.h"
#include "ui/desktop_offers.h"

#include <algorithm>

namespace larkspan {

namespace {

constexpr int maxPlainRows = 10;
constexpr int shownQuestions = 6;

// Either accessibility access or a connected Zoom link is enough to act. With neither, the early
// return puts the access warning ahead of the platform status, even during a live meeting.
StatusDotState statusDot(const QuickPanelInputs& in)
{
    StatusDotState dot;
    dot.ableToAct = in.axTrusted || in.zoomState == ZoomLink::State::Kind::connected;
    if (!dot.ableToAct) {
        dot.tone = DotTone::orange;
        dot.tooltip = QStringLiteral("Accessibility access needed — click to fix");
        dot.accessibleLabel = QStringLiteral("Accessibility access needed");
        return dot;
    }
    dot.tone = in.meetingLive ? DotTone::green : DotTone::dim;
    dot.tooltip = in.platformStatus;
    dot.accessibleLabel = QStringLiteral("Status: ") + in.platformStatus;
    return dot;
}

QuickRowState row(const QuickItem& item, const QuickPanelInputs& in)
{
    QuickRowState r;
    r.item = item;
    r.label = in.labels.value(item.id, item.targetId());
    if (item.hasPanelKey())
        r.keyChip = item.panelKey.toUpper();
    r.isControl = item.kind() == QuickItem::Kind::hostAction;
    // Only a desktop that gives global hotkeys binds the combination; elsewhere naming it would
    // send the host to keys that do nothing.
    if (item.hasGlobal() && in.globalHotkeys)
        r.tooltip = QStringLiteral("Also works anywhere: ") + item.globalDisplay();
    // Runs and results are matched by target id, while labels are looked up by item id. Two items
    // with the same target therefore show the same badge.
    const QString target = item.targetId();
    const bool hasResult = in.lastResult && in.lastResult->id == target;
    if (in.inFlight.contains(target))
        r.badge = RowBadge::spinner;
    else if (hasResult)
        r.badge = in.lastResult->ok ? RowBadge::succeeded : RowBadge::failed;
    // The wash follows the result alone, not the badge. A row run again while its earlier result
    // is still held shows the spinner over that result's wash.
    r.washed = hasResult;
    r.washOk = hasResult && in.lastResult->ok;
    if (hasResult) {
        r.resultDescription = !in.lastResult->ok ? QStringLiteral("failed: ") + in.lastStatus
            : r.isControl                        ? QStringLiteral("done")
                                                 : QStringLiteral("sent");
    }
    return r;
}

void stagedSection(const QuickPanelInputs& in, QuickPanelState& s)
{
    for (const PendingInstruction& p : in.pending) {
        if (!p.practice)
            s.pending << p;
    }
    QList<StagedMessage> live;
    for (const StagedMessage& m : in.staged) {
        if (!m.practice)
            live << m;
    }
    QSet<QString> liveIds;
    for (const StagedMessage& m : live)
        liveIds.insert(m.id);
    QHash<QString, const StagedMessage*> edited;
    for (const StagedMessage& m : in.edited)
        edited.insert(m.id, &m);
    s.approveTitle = in.compact ? QStringLiteral("Send") : QStringLiteral("Send to chat");

    // The newest two, and every draft being edited wherever it stands: a card the host is typing
    // in never makes way for a reply that arrives meanwhile.
    const bool onlyNewest = live.size() >= 3 && !in.panelShowsAll;
    QList<StagedEntry> shown;
    int hidden = 0;
    // With five live drafts the last two, indexes 3 and 4, stay. If draft 1 is being edited it
    // stays as well, so the list is 1, 3, 4 and hidden is 2.
    for (qsizetype i = 0; i < live.size(); ++i) {
        const bool pinned = edited.contains(live[i].id);
        if (onlyNewest && i < live.size() - 2 && !pinned) {
            ++hidden;
            continue;
        }
        shown << StagedEntry { live[i], false, pinned, false };
    }
    // A draft whose reply left while it was being edited keeps its place by the time it came.
    for (const StagedMessage& m : in.edited) {
        // An edited draft that is still live was already added by the loop above, as pinned;
        // adding it here would show its card twice.
        if (m.practice || liveIds.contains(m.id))
            continue;
        // The walk stops at the first later entry, so it relies on the drafts running oldest
        // first. On equal times the kept draft goes after: one from 10:05 lands at index 2 behind
        // entries from 10:00 and 10:05.
        qsizetype at = 0;
        while (at < shown.size() && shown[at].message.at <= m.at)
            ++at;
        shown.insert(at, StagedEntry { m, false, true, true });
    }
    // Runs after the insertions, which shift indexes. Drafts whose reply has left are passed over,
    // so when only those remain no entry is marked newest.
    for (qsizetype i = shown.size() - 1; i >= 0; --i) {
        if (!shown[i].gone) {
            shown[i].isNewest = true;
            break;
        }
    }
    if (hidden > 0)
        s.earlierDraftsButton = earlierDraftsText(hidden);
    s.shownStaged = shown;
    s.showStaged = !s.pending.isEmpty() || !shown.isEmpty();
}

void questionsSection(const QuickPanelInputs& in, QuickPanelState& s)
{
    s.showQuestions = in.questionRadar && !in.unanswered.isEmpty();
    if (!s.showQuestions)
        return;
    s.chipText = questionCountText(int(in.unanswered.size()));
    s.questionsExpanded = in.questionsExpanded;
    const bool connected = in.zoomState == ZoomLink::State::Kind::connected;
    // The list is oldest first, so the newest are its tail: nine questions start at index 3, while
    // four give a negative start that is raised to 0. The chip text still counts all nine.
    const QList<ChatQuestion> newest
        = in.unanswered.mid(std::max<qsizetype>(0, in.unanswered.size() - shownQuestions));
    for (const ChatQuestion& q : newest) {
        QuestionRowState r;
        r.question = q;
        r.canDraft = in.agentConnState == QLatin1String("connected");
        r.canSpotlight = connected && in.inMeeting && !q.sender.isEmpty();
        r.draftInstruction = draftAnswerInstruction(q);
        s.questions << r;
    }
}

} // namespace

QList<QuickItem> quickPanelItems(const QList<QuickItem>& effective, const QList<Preset>& presets)
{
    QList<QuickItem> items;
    for (const QuickItem& item : effective) {
        if (item.visible && isLiveQuickItem(item, presets))
            items << item;
    }
    return items;
}

QString quickRowTooltip(const QuickRowState& row, bool labelCut)
{
    if (!labelCut)
        return row.tooltip;
    if (row.tooltip.isEmpty())
        return row.label;
    return row.label + QLatin1Char('\n') + row.tooltip;
}

QString earlierDraftsText(int hidden)
{
    return QString::number(hidden) + QStringLiteral(" earlier draft")
        + (hidden == 1 ? QString() : QStringLiteral("s")) + QStringLiteral("…");
}

QString questionCountText(int count)
{
    return QString::number(count) + QStringLiteral(" question")
        + (count == 1 ? QString() : QStringLiteral("s"));
}

QString draftAnswerInstruction(const ChatQuestion& q)
{
    const QString who = q.sender.isEmpty() ? QStringLiteral("an attendee") : q.sender;
    return QStringLiteral("Answer this audience question from ") + who + QStringLiteral(": ") + q.text;
}

QuickPanelState quickPanelState(const QuickPanelInputs& in)
{
    QuickPanelState s;
    s.compact = in.compact;
    s.width = in.compact ? 240 : 400;
    s.showHeader = !in.compact;
    // Without global hotkeys no combination opens the panel, so the header names none.
    s.comboText = in.globalHotkeys ? in.panelComboText : QString();
    s.dot = statusDot(in);
    s.controlsAlwaysVisible = in.screenReader;

    stagedSection(in, s);
    questionsSection(in, s);

    for (const QuickItem& item : quickPanelItems(in.quickItems, in.presets))
        s.rows << row(item, in);
    s.rowsScroll = s.rows.size() > maxPlainRows;
    s.rowKeysArmed = !in.editing;

    // The status text counts as a reason only beside a failed result; after a success it is left
    // out of the footnote, whatever it says.
    if (in.lastResult && !in.lastResult->ok && !in.lastStatus.isEmpty())
        s.footnote = in.lastStatus;
    if (in.showPanelWelcome) {
        s.welcomeHint = in.globalHotkeys ? QStringLiteral("Press ") + in.panelComboText
                + QStringLiteral(" any time — in any app — to summon or dismiss.")
                                         : QStringLiteral("Bind ") + desktopCommand::panel
                + QStringLiteral(" to a key in your desktop's keyboard settings to summon or dismiss it "
                                 "in any app.");
    }
    return s;
}

// The cap is applied last, so it wins over the minimum: a measured 50 becomes 96 on an ordinary
// screen, but 70 where only 100 is available. With 1000 available, 900 is held at 700.
double quickPanelHeight(double measured, std::optional<double> screenAvailableHeight)
{
    const double h = std::max(96.0, measured);
    return std::min(h, screenAvailableHeight ? 0.7 * *screenAvailableHeight : 630.0);
}

} // namespace larkspan
