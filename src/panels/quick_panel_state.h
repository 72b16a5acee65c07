#pragma once

// Everything the Quick Panel shows, computed in one pass from what it observes. The panel's
// model gathers the inputs; the view only draws the result.

#include "engine/preset.h"
#include "engine/quick_item.h"
#include "meeting/chat_question.h"
#include "producer/staged_message.h"
#include "runner/action_runner.h"
#include "zoomlink/zoom_link.h"

#include <optional>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

namespace larkspan {

struct QuickPanelInputs {
    bool compact = true;

    // the engine front
    bool axTrusted = false;
    bool meetingLive = false;
    QString platformStatus;
    QString lastStatus;
    std::optional<LastResult> lastResult;
    QSet<QString> inFlight;
    bool showPanelWelcome = false;
    QString panelComboText;
    // The desktop gives Larkspan global hotkeys: only then does the panel name its combination.
    bool globalHotkeys = true;

    // the store: the host's ordered items, the presets and each item's label by item id
    QList<QuickItem> quickItems;
    QList<Preset> presets;
    QHash<QString, QString> labels;
    bool questionRadar = false;
    QString agentConnState;

    // the staging area, the radar, the direct connection, the shared edit flag
    QList<PendingInstruction> pending;
    QList<StagedMessage> staged;
    bool panelShowsAll = false;
    // The drafts whose cards are open for editing (or keep the host's words after their reply
    // left), in the order their edits began.
    QList<StagedMessage> edited;
    QList<ChatQuestion> unanswered; // oldest first
    ZoomLink::State::Kind zoomState = ZoomLink::State::Kind::unavailable;
    bool inMeeting = false;
    bool editing = false;

    // the panel's own view state
    bool questionsExpanded = false;
    bool screenReader = false;
};

enum class DotTone { orange, green, dim };

struct StatusDotState {
    bool ableToAct = false;
    DotTone tone = DotTone::dim;
    QString tooltip;
    QString accessibleLabel;
};

enum class RowBadge { none, spinner, succeeded, failed };

struct QuickRowState {
    QuickItem item;
    QString label;
    QString keyChip; // the panel key upper-cased; empty: no chip
    bool isControl = false; // host controls carry the control mark
    QString tooltip; // "Also works anywhere: …" where the desktop gives global hotkeys, or empty
    RowBadge badge = RowBadge::none;
    bool washed = false; // the faint wash behind a row with a result
    bool washOk = false;
    // The last result as a screen reader reads it: "sent", "done", "failed: " + why; empty: none
    QString resultDescription;
};

struct StagedEntry {
    StagedMessage message;
    bool isNewest = false;
    // Shown because its card is being edited, whatever arrived after it.
    bool pinned = false;
    // Its reply left the waiting list while the host edited it: the card keeps their words.
    bool gone = false;
};

struct QuestionRowState {
    ChatQuestion question;
    bool canDraft = false;
    bool canSpotlight = false;
    QString draftInstruction;
};

struct QuickPanelState {
    bool compact = true;
    int width = 240;

    // 1: identity header (floating only)
    bool showHeader = false;
    QString comboText;

    // 2: grip row
    StatusDotState dot;
    bool controlsAlwaysVisible = false; // a screen reader is listening

    // 3: staged replies (absent when both lists are empty)
    bool showStaged = false;
    QList<PendingInstruction> pending;
    QString earlierDraftsButton; // empty: no button
    QList<StagedEntry> shownStaged;
    QString approveTitle;

    // 5: audience questions
    bool showQuestions = false;
    QString chipText;
    bool questionsExpanded = false;
    QList<QuestionRowState> questions; // the newest six, oldest first

    // 7: rows
    QList<QuickRowState> rows;
    bool rowsScroll = false; // 11 rows or more
    bool rowKeysArmed = true;

    // 8 and 9
    QString footnote; // empty: none
    QString welcomeHint; // empty: none
};

// The rows: visible host controls and visible presets whose text is not blank, in the host's order.
QList<QuickItem> quickPanelItems(const QList<QuickItem>& effective, const QList<Preset>& presets);

// A row's tooltip: its global shortcut when it has one. A label cut short at the row's width
// shows whole on the first line, so the host can always read what a row posts.
QString quickRowTooltip(const QuickRowState& row, bool labelCut);

// "N earlier draft" + "s" unless N is 1 + "…".
QString earlierDraftsText(int hidden);
// "N question" + "s" unless N is 1.
QString questionCountText(int count);
// "Answer this audience question from <sender or an attendee>: <text>".
QString draftAnswerInstruction(const ChatQuestion& q);

QuickPanelState quickPanelState(const QuickPanelInputs& in);

// The content height the panel is resized to: at least 96, at most 0.7 of the screen's available
// height (630 without a screen).
double quickPanelHeight(double measured, std::optional<double> screenAvailableHeight);

} // namespace larkspan
