/*
 * Turns asks and drafts into the texts and flags that a card shows, and keeps the edit mode of one
 * draft. The free functions hold no state, so a view can call them on each redraw.
 * StagedCardEditor moves between idle, editing and kept; it signals changed() after a move, and
 * model() then runs stagedCardState over its buffer. The editing flag in PanelEditing is shared
 * with the panel: beginEdit raises it, and the ways out of an edit lower it.
 */
#include "producer/views/producer_card_models.h"

#include "ui/panel_editing.h"

#include <algorithm>
#include <cmath>
#include <QDir>

namespace larkspan {

qint64 elapsedSeconds(const QDateTime& at, const QDateTime& now)
{
    if (!at.isValid() || !now.isValid())
        return 0;
    // The division truncates toward zero, so 1999 ms gives 1 and -500 ms already gives 0; the
    // clamp is for a clock that went back by a whole second or more.
    return std::max<qint64>(0, at.msecsTo(now) / 1000);
}

PendingRowState pendingRowState(const PendingInstruction& p, const QDateTime& now)
{
    PendingRowState model;
    if (p.failed) {
        model.failed = true;
        model.line = p.text;
        model.reason = *p.failed;
        // Leaves before the counter is built, so a failed ask does not go on counting seconds.
        return model;
    }
    model.line = QStringLiteral("Working on: ") + p.text + QStringLiteral(" \u00B7 ")
        + QString::number(elapsedSeconds(p.at, now)) + QStringLiteral("s");
    return model;
}

QString stagedTimingText(std::optional<double> took)
{
    if (!took)
        return {};
    // Tested before rounding, so 0.7 reads "<1s" and not "1s", while 1.5 goes on to read "2s".
    if (*took < 1)
        return QStringLiteral("<1s");
    return QStringLiteral("staged in ") + QString::number(static_cast<qint64>(std::round(*took)))
        + QStringLiteral("s");
}

QString previewText(const QString& text, int maxLines, int maxChars)
{
    // The character limit sets the first cut, and the loop can only move it earlier. With
    // "a\nb\nc", 2 lines and 100 characters, the second newline at index 3 becomes the end and the
    // result is "a\nb…".
    qsizetype end = std::min<qsizetype>(text.size(), maxChars);
    qsizetype from = 0;
    for (int line = 0; line < maxLines; ++line) {
        const qsizetype newline = text.indexOf(QLatin1Char('\n'), from);
        if (newline < 0 || newline >= end)
            break;
        if (line == maxLines - 1) {
            end = newline;
            break;
        }
        from = newline + 1;
    }
    if (end >= text.size())
        return text;
    // Never split a surrogate pair.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    QString shown = text.left(end);
    // White space before the cut goes, so the ellipsis sits directly after the last visible
    // character.
    while (!shown.isEmpty() && shown.back().isSpace())
        shown.chop(1);
    return shown + QStringLiteral("…");
}

StagedCardState stagedCardState(
    const StagedMessage& m, const QString& approveTitle, bool editing, const QString& editedText)
{
    StagedCardState model;
    model.timing = stagedTimingText(m.took);
    // The buffer is compared exactly, so typing a change and undoing it brings the normal title
    // back.
    model.approveTitle = editing && editedText != m.text ? QStringLiteral("Send edited") : approveTitle;
    model.approveEnabled = !(editing && editedText.trimmed().isEmpty());
    return model;
}

StagedCardEditor::StagedCardEditor(StagedMessage m, PanelEditing& editState, QObject* parent)
    : QObject(parent)
    , m_(std::move(m))
    , editState_(editState)
{
    connect(&editState_, &PanelEditing::endRequestChanged, this, &StagedCardEditor::endRequested);
}

StagedCardEditor::~StagedCardEditor()
{
    // An idle or kept card leaves the flag alone, as another card may be the one being edited.
    if (editing_)
        editState_.setEditing(false);
}

void StagedCardEditor::setEditedText(const QString& text)
{
    // An unchanged text sends no signal, so a view that writes the buffer back from changed() does
    // not loop.
    if (editedText_ == text)
        return;
    editedText_ = text;
    Q_EMIT changed();
}

void StagedCardEditor::beginEdit()
{
    // A fresh edit would overwrite the kept words with the draft two lines down.
    if (kept_)
        return;
    editedText_ = m_.text;
    editing_ = true;
    editState_.setEditing(true);
    Q_EMIT changed();
}

std::optional<QString> StagedCardEditor::approve()
{
    if (kept_)
        return std::nullopt;
    editState_.setEditing(false);
    // Read before editing_ is cleared, since that flag decides whether the buffer or nothing is
    // handed over.
    const std::optional<QString> handed = editing_ ? std::optional<QString>(editedText_) : std::nullopt;
    editing_ = false;
    Q_EMIT changed();
    return handed;
}

void StagedCardEditor::dismiss()
{
    editState_.setEditing(false);
    editing_ = false;
    // This is the one way out of the kept state.
    kept_ = false;
    Q_EMIT changed();
}

void StagedCardEditor::keep()
{
    if (!editing_)
        return;
    editing_ = false;
    kept_ = true;
    editState_.setEditing(false);
    Q_EMIT changed();
}

void StagedCardEditor::endRequested()
{
    if (!editing_)
        return;
    editing_ = false;
    editState_.setEditing(false);
    Q_EMIT changed();
}

StagedCardState StagedCardEditor::model(const QString& approveTitle) const
{
    // After keep() the editor no longer counts as editing, so this reports an approvable draft;
    // the kept branch has to come later to switch approval off.
    StagedCardState model = stagedCardState(m_, approveTitle, editing_, editedText_);
    if (kept_) {
        model.kept = true;
        model.keptNote = keptEditNote();
        model.approveEnabled = false;
    }
    return model;
}

QString keptEditNote()
{
    return QStringLiteral("This reply left the waiting list while you were editing it and can't be sent any "
                          "more. Your words stay in the box below until you dismiss this card.");
}

QString blockerNeedsText(const QString& note)
{
    return note.isEmpty() ? QString() : QStringLiteral("Needs: ") + note;
}

QStringList refineSkillFiles(const QString& folder)
{
    QDir skills(QDir(folder).filePath(QStringLiteral("skills")));
    if (!skills.exists())
        return {};
    QStringList names;
    for (const QString& name : skills.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (name.endsWith(QLatin1String(".md")) && !name.endsWith(QLatin1String(".teach.md")))
            names << name;
    }
    // Plain string order puts capitals first: "Zoo.md" comes before "apple.md".
    std::sort(names.begin(), names.end());
    return names;
}

QList<RefineItem> refineItems(const StagedMessage& m, const QString& folder)
{
    const QDir f(folder);
    const QString skillsDir = f.filePath(QStringLiteral("skills"));
    QList<RefineItem> items;
    // The skill name becomes part of a path, so a name that could lead out of the skills folder is
    // refused. "greet" gives skills/greet.teach.md.
    const bool plainName = !m.skill.contains(QLatin1Char('/')) && m.skill != QLatin1String(".")
        && m.skill != QLatin1String("..");
    if (!m.skill.isEmpty() && plainName) {
        items << RefineItem { RefineItem::Kind::edit,
            QStringLiteral("Teach ") + m.skill + QStringLiteral(" (its notes file)"),
            QDir(skillsDir).filePath(m.skill + QStringLiteral(".teach.md")) };
        // Added together with the Teach item, so a menu without one does not open on a divider.
        items << RefineItem { RefineItem::Kind::divider, {}, {} };
    }
    for (const QString& name : refineSkillFiles(folder))
        items << RefineItem { RefineItem::Kind::edit, QStringLiteral("Edit ") + name,
            QDir(skillsDir).filePath(name) };
    items << RefineItem { RefineItem::Kind::edit, QStringLiteral("Edit the briefing (CLAUDE.md)"),
        f.filePath(QStringLiteral("CLAUDE.md")) };
    items << RefineItem { RefineItem::Kind::edit, QStringLiteral("Edit today's links (current-workshop.md)"),
        f.filePath(QStringLiteral("current-workshop.md")) };
    items << RefineItem { RefineItem::Kind::divider, {}, {} };
    items << RefineItem { RefineItem::Kind::revealFolder, QStringLiteral("Open the whole folder"), folder };
    return items;
}

} // namespace larkspan
