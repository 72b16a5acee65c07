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

PresetStore::WriteOutcome PresetStore::writeIfUnchanged(const QString& path, const PresetFile& file)
{
    const quint64 serial = ++writes_;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Another program's version is never written over unread.
    if (files::readVersioned(path).version != disk_.version)
        return { WriteStatus::changedOutside, {}, serial };
    const QByteArray bytes = settingsCodec::encode(file);
    if (std::optional<QString> problem = files::replaceWhole(path, bytes))
        return { WriteStatus::failed, *problem, serial };
    disk_.version = files::versionOfWritten(path, bytes);
    disk_.file = file;
    return { WriteStatus::written, {}, serial };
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
        // After any write still on the queue, so an older state never lands last.
        writer().sync([&] { outcome = writeIfUnchanged(path, file); });
        if (outcome.status != WriteStatus::changedOutside) {
            settle(outcome);
            return;
        }
        if (takeInOutsideVersion() == Intake::blocked)
            return;
    }
}

void PresetStore::queueWrite()
{
    writer().async([this, path = filePath(), file = current(), self = QPointer<PresetStore>(this)] {
        const WriteOutcome outcome = writeIfUnchanged(path, file);
        dispatch::main().async([self, outcome] {
            if (self)
                self->settleQueued(outcome);
        });
    });
}

void PresetStore::settleQueued(const WriteOutcome& outcome)
{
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
    // A session that saves nothing was told so at start-up, and an unreadable outside version is
    // set aside and written over within a second: only a failed write is the caller's to know.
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
    if (saveDisabled_ || !hasUnsavedChanges())
        return;
    save(); // once more
    if (!hasUnsavedChanges())
        return;
    Disk seen;
    writer().sync([&] { seen = disk_; });
    eventLog::log(QStringLiteral("settings"), QStringLiteral("FAIL"), 0,
        QStringLiteral("quit with changes presets.json does not hold (")
            + saveProblem_.value_or(QStringLiteral("not written")) + QStringLiteral("): ")
            + presetMerge::changes(seen.file, current()).join(", "));
}

} // namespace larkspan
