// Writing presets.json: the check that it is still the version last read or written, failed
// writes kept in memory and told, the retry, and the last chance at quit.

#include "engine/preset_store.h"

#include "engine/event_log.h"
#include "engine/preset_merge.h"
#include "engine/settings_codec.h"
#include "platform/files.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace larkspan {

void PresetStore::save()
{
    if (pendingSave_) {
        pendingSave_->cancel();
        pendingSave_.reset();
    }
    writeNow();
}

PresetStore::WriteOutcome PresetStore::writeIfUnchanged(
    const QString& path, const PresetFile& file, double askedAt)
{
    const quint64 serial = ++writes_;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Another program's version is never written over unread: the file is looked at once the new
    // content is written and flushed, right before it takes the old one's place.
    const files::Replacement replaced
        = files::replaceWholeIfStill(path, settingsCodec::encode(file), disk_.version);
    switch (replaced.outcome) {
    case files::Replacement::Outcome::changed:
        return { WriteStatus::changedOutside, {}, serial };
    case files::Replacement::Outcome::failed:
        return { WriteStatus::failed, replaced.reason, serial };
    case files::Replacement::Outcome::written:
        break;
    }
    if (replaced.displaced) {
        disk_.displaced.append({ replaced.displaced, disk_.version, disk_.file, askedAt, {}, 0 });
        if (disk_.displaced.size() > displacedDepth)
            disk_.displaced.removeFirst();
    }
    disk_.version = replaced.version;
    disk_.file = file;
    disk_.history.record(file);
    return { WriteStatus::written, {}, serial, replaced.displaced != nullptr };
}

void PresetStore::writeNow()
{
    if (saveDisabled_)
        return;
    const QString path = filePath();
    // A program rewriting the file again and again gets a few rounds; the watcher brings the next.
    for (int round = 0; round < 3; ++round) {
        WriteOutcome outcome;
        const PresetFile file = current();
        const double now = clock_.now(); // read here: the clock is the main thread's
        // After any write still on the queue, so an older state never lands last.
        writer().sync([&] { outcome = writeIfUnchanged(path, file, now); });
        if (outcome.status != WriteStatus::changedOutside) {
            settle(outcome);
            return;
        }
        // Read, merge again and retry; a removed file is simply made anew.
        if (takeInOutsideVersion() == Intake::blocked)
            return;
    }
}

void PresetStore::queueWrite()
{
    writer().async(
        [this, path = filePath(), file = current(), now = clock_.now(), self = QPointer<PresetStore>(this)] {
            const WriteOutcome outcome = writeIfUnchanged(path, file, now);
            dispatch::main().async([self, outcome] {
                if (self)
                    self->settleQueued(outcome);
            });
        });
}

void PresetStore::settleQueued(const WriteOutcome& outcome)
{
    if (outcome.displaced)
        watchDisplaced();
    if (outcome.serial < settledSerial_)
        return;
    if (outcome.status != WriteStatus::changedOutside) {
        settle(outcome);
        return;
    }
    if (!saveDisabled_ && takeInOutsideVersion() != Intake::blocked)
        save();
}

void PresetStore::settle(const WriteOutcome& outcome)
{
    if (outcome.displaced)
        watchDisplaced();
    if (outcome.serial != 0) {
        if (outcome.serial < settledSerial_)
            return;
        settledSerial_ = outcome.serial;
    }
    if (outcome.status == WriteStatus::written) {
        if (!saveProblem_)
            return;
        saveProblem_.reset();
        if (retry_) {
            retry_->cancel();
            retry_.reset();
        }
        eventLog::log(QStringLiteral("settings"), QStringLiteral("OK"), 0,
            QStringLiteral("presets.json saved again, with every change kept meanwhile"));
        Q_EMIT saveProblemChanged();
        return;
    }
    if (saveProblem_ != outcome.reason) {
        // Once per spell: a reason that changes on the way is shown, not logged again.
        if (!saveProblem_) {
            eventLog::log(QStringLiteral("settings"), QStringLiteral("FAIL"), 0,
                QStringLiteral("presets.json could not be saved (") + outcome.reason
                    + QString::fromUtf8(") — the changes are kept in memory and saved again later"));
        }
        saveProblem_ = outcome.reason;
        Q_EMIT saveProblemChanged();
    }
    if (!retry_) {
        retry_ = schedule(retryInterval, [this] {
            retry_.reset();
            if (saveProblem_)
                save();
        });
    }
}

bool PresetStore::hasUnsavedChanges()
{
    const PresetFile file = current();
    bool differs = false;
    writer().sync([&] { differs = !disk_.version.exists || disk_.file != file; });
    return differs;
}

std::optional<QString> PresetStore::whyUnsaved()
{
    // An unreadable outside version is set aside and written over within a second, so only a
    // failed write, or a session that saves nothing, leaves the caller's change unkept.
    if (saveDisabled_) {
        if (!hasUnsavedChanges())
            return std::nullopt;
        return QStringLiteral("presets.json could not be read and could not be set aside (")
            + savingOffBecause_ + QStringLiteral("), so nothing is saved this session");
    }
    if (!saveProblem_ || !hasUnsavedChanges())
        return std::nullopt;
    return saveProblem_;
}

void PresetStore::saveSoon()
{
    if (saveDisabled_ || pendingSave_)
        return;
    pendingSave_ = dispatch::main().after(saveSoonDelay, [this] {
        pendingSave_.reset();
        queueWrite();
    });
}

void PresetStore::flush()
{
    if (pendingSave_) {
        save();
        return;
    }
    if (writer_)
        writer_->sync([] {});
}

void PresetStore::saveBeforeQuit()
{
    flush();
    checkDisplaced(true);
    if (saveDisabled_ || !hasUnsavedChanges())
        return;
    save(); // once more
    // Held back by another program's half-written file: its second look comes now rather than
    // after the quit (within unreadableSettleDelay it reads, or is set aside and this copy saved).
    const double until = clock_.now() + unreadableSettleDelay + outsideReadDelay;
    while (unreadableSeen_ && !saveDisabled_ && hasUnsavedChanges() && clock_.now() < until) {
        clock_.sleepFor(unreadablePollInterval);
        checkOutside();
    }
    if (saveDisabled_ || !hasUnsavedChanges())
        return;
    Disk seen;
    writer().sync([&] { seen = disk_; });
    eventLog::log(QStringLiteral("settings"), QStringLiteral("FAIL"), 0,
        QStringLiteral("quit with changes presets.json does not hold (")
            + saveProblem_.value_or(QStringLiteral("not written")) + QStringLiteral("): ")
            + presetMerge::changes(seen.file, current()).join(", "));
}

} // namespace larkspan
