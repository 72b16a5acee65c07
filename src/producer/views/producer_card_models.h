#pragma once

// What the producer's cards show and how a draft card's edit mode moves, apart from the widgets
// that draw them: the Quick Panel and the practice room both build the cards from these.

#include "producer/staged_message.h"

#include <optional>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace larkspan {

class PanelEditing;

// ---- one ask, working or failed
struct PendingRowState {
    bool failed = false;
    // Working: "Working on: <ask> · <n>s"; failed: the ask's text alone.
    QString line;
    QString reason; // failed only
};

// Whole seconds from `at` to `now`, truncated, never below 0 (a clock gone backwards shows 0).
qint64 elapsedSeconds(const QDateTime& at, const QDateTime& now);
PendingRowState pendingRowState(const PendingInstruction& p, const QDateTime& now);

// ---- one draft
// "<1s" below one second, else "staged in " + the seconds rounded half away from zero + "s";
// empty without a time.
QString stagedTimingText(std::optional<double> took);

// What a card shows of a long text: its first `maxLines` lines and at most `maxChars` characters,
// cut with "…" when anything is left out. However long the text, the card lays out no more than
// this; the whole text is what is sent, edited or copied.
QString previewText(const QString& text, int maxLines, int maxChars);

struct StagedCardState {
    QString timing;
    QString approveTitle; // "Send edited" once the buffer differs from the draft
    bool approveEnabled = true; // false while the buffer holds only white space
    // The draft's reply left while the host edited it: no approve button, their words stay in the
    // editor and this sentence says so.
    bool kept = false;
    QString keptNote;
};
StagedCardState stagedCardState(
    const StagedMessage& m, const QString& approveTitle, bool editing, const QString& editedText);
// What a card that keeps the host's words says above them.
QString keptEditNote();

// The edit mode of one draft card. A tap begins an edit on a fresh copy of the draft; approve,
// dismiss, an end request from the panel (Escape) or the card going away end it, and each of
// those gives the panel's shared editing flag back. When the draft's reply leaves for a reason of
// its own (it aged out) while the host is typing, keep() ends the edit without dropping a word:
// the words stay until the host dismisses them.
class StagedCardEditor : public QObject {
    Q_OBJECT
public:
    StagedCardEditor(StagedMessage m, PanelEditing& editState, QObject* parent = nullptr);
    // A card that goes away in edit mode gives the panel's flag back.
    ~StagedCardEditor() override;

    const StagedMessage& message() const { return m_; }
    bool editing() const { return editing_; }
    const QString& editedText() const { return editedText_; }
    void setEditedText(const QString& text);

    void beginEdit();
    // What the approve callback receives: the buffer in edit mode (even unchanged), else none.
    std::optional<QString> approve();
    void dismiss();
    // The reply is gone: the edit ends, the buffer stays, nothing can be approved any more.
    void keep();
    bool kept() const { return kept_; }

    StagedCardState model(const QString& approveTitle) const;

Q_SIGNALS:
    void changed();

private:
    void endRequested();

    StagedMessage m_;
    PanelEditing& editState_;
    bool editing_ = false;
    bool kept_ = false;
    QString editedText_;
};

// ---- one blocker
// "Needs: " + note; empty for an empty note (no line).
QString blockerNeedsText(const QString& note);

// ---- the "Not quite?" menu
struct RefineItem {
    enum class Kind { edit, divider, revealFolder };
    Kind kind = Kind::edit;
    QString title;
    QString path; // the file to open (edit), the folder (revealFolder)

    friend bool operator==(const RefineItem&, const RefineItem&) = default;
};

// The skill files of <folder>/skills: names ending ".md" but not ".teach.md" (case-sensitive),
// sorted; empty when the folder cannot be listed.
QStringList refineSkillFiles(const QString& folder);
// The menu's items for a draft, top to bottom. A skill that is not a plain file name (holds "/",
// or is "." or "..") gets no Teach item.
QList<RefineItem> refineItems(const StagedMessage& m, const QString& folder);

} // namespace larkspan
