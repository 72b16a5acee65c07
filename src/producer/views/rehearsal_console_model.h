#pragma once

// The practice room apart from its widgets: the phrases, the first-run checklist, the practice
// asks and replies, the ask field's rules, practice approval and the refine flow.

#include "engine/skill_config.h"
#include "producer/staged_message.h"

#include <functional>
#include <optional>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace larkspan {

class ActionRunner;
class StagingCenter;
class UserDefaults;

struct PracticePhrase {
    QString id;
    QString label;
    QString phrase;
    QString hint;
};

struct RehearsalState {
    // ---- safety banner
    bool meetingLive = false;
    QString bannerSymbol;
    QString bannerText;
    // ---- first-run card
    bool showFirstRun = false;
    struct ChecklistRow {
        QString symbol; // "checkmark.circle.fill" or "<n>.circle"
        QString label;
        bool completed = false;
    };
    QList<ChecklistRow> checklist;
    // ---- chips and the ask row
    QList<PracticePhrase> phrases;
    QString placeholder;
    bool rehearseEnabled = false;
    QString hint;
    bool hintIsAccent = false;
    // ---- the practice list
    QList<PendingInstruction> asks;
    QList<StagedMessage> replies;
    bool showEmptyLine = false;
    bool showWarmupLine = false;
    // The last practice reply when it is a draft: the one card with the keyboard shortcuts.
    QString newestDraftId;
};

namespace rehearsal {

inline const QString completedKey = QStringLiteral("larkspan.rehearsal.completed");
inline const QString skippedKey = QStringLiteral("larkspan.rehearsal.skipped");

QList<PracticePhrase> phrases(const QList<SkillConfig>& skills);
// The non-empty pieces of the stored text.
QSet<QString> completedIds(const QString& raw);
// Sorted ascending, joined with ",".
QString completedText(const QSet<QString>& ids);
bool showFirstRun(bool skipped, qsizetype phraseCount, qsizetype completedCount);
// The ids of the phrases an approved ask marks: the lower-cased ask contains the lower-cased
// phrase, or the phrase contains the ask. Empty phrases mark nothing.
QSet<QString> matchedIds(const QString& ask, const QList<PracticePhrase>& phrases);

} // namespace rehearsal

// The room's state and actions. Nothing here can post: approval goes to approvePractice only.
class RehearsalConsoleModel : public QObject {
    Q_OBJECT
public:
    struct Options {
        UserDefaults* defaults = nullptr; // null: the application's user defaults
        // Sends a practice ask; empty: the interface's one road to the producer.
        std::function<void(const QString& ask)> dispatch;
        // Opens a file in the person's own editor; empty: their session's opener.
        std::function<void(const QString& path)> openFile;
    };

    RehearsalConsoleModel(ActionRunner& runner, StagingCenter& staging);
    RehearsalConsoleModel(
        ActionRunner& runner, StagingCenter& staging, Options options, QObject* parent = nullptr);
    ~RehearsalConsoleModel() override;

    RehearsalState state() const;
    const QString& text() const { return text_; }
    bool refineHint() const { return refineHint_; }
    QString completedRaw() const;
    bool skipped() const;

    void setText(const QString& text);
    // Fills the field with the phrase and asks for its focus; sends nothing.
    void tapChip(const QString& phrase);
    void rehearse();
    void skip();
    // Marks the phrases the draft's ask matches, then removes the draft; nothing is posted.
    void approvePractice(const StagedMessage& m);
    // A file of the draft's "Not quite?" menu: open it, drop the draft, and put its ask back.
    void refine(const QString& path, const StagedMessage& m);
    void dismiss(const QString& id);
    void dismissFailed(const QString& id);

    // The room came on screen / went away.
    void shown();
    void hidden();

Q_SIGNALS:
    void changed();
    void focusRequested();
    // The practice reply the list should bring into view, bottom-aligned.
    void scrollRequested(const QString& id);

private:
    void stagedCountChanged();

    ActionRunner& runner_;
    StagingCenter& staging_;
    Options options_;
    QString text_;
    bool refineHint_ = false;
    bool visible_ = false;
    qsizetype stagedCount_ = 0;
};

} // namespace larkspan
