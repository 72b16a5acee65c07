#include "engine/preset_store.h"

#include "engine/event_log.h"
#include "engine/host_action.h"
#include "engine/legacy_import.h"
#include "engine/settings_codec.h"
#include "platform/file_watcher.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

namespace larkspan {

QString saveFailureSentence(const QString& reason)
{
    // The folder that refused is the one presets.json really lives in, behind any link.
    const QString folder
        = QFileInfo(files::resolvedPath(paths::dataFolderPath() + QStringLiteral("/presets.json")))
              .absolutePath();
    return QStringLiteral("Couldn't save your messages and vault: ") + reason
        + QStringLiteral(". Your changes are kept while Larkspan runs") + files::saveAdvice(reason, folder)
        + u'.';
}

PresetStore::Locations PresetStore::Locations::standard()
{
    // The path only: a store that looks at a removed folder does not bring it back (a save does).
    return Locations { [] { return paths::dataFolderPath(); }, [] { return paths::home(); } };
}

PresetStore::PresetStore(QObject* parent)
    : PresetStore(steadyClock(), Locations::standard(), Holder::application, parent)
{
}

PresetStore::PresetStore(Holder holder, QObject* parent)
    : PresetStore(steadyClock(), Locations::standard(), holder, parent)
{
}

PresetStore::PresetStore(Clock& clock, Locations locations, QObject* parent)
    : PresetStore(clock, std::move(locations), Holder::application, parent)
{
}

PresetStore::PresetStore(Clock& clock, Locations locations, Holder holder, QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , locations_(std::move(locations))
    , holder_(holder)
    , scheduler_([](double seconds, dispatch::Work work) {
        return dispatch::main().after(seconds, std::move(work));
    })
{
    load();
    // A change still waiting in saveSoon(), or one a failed write kept, gets its last chance
    // before the application goes.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &PresetStore::saveBeforeQuit);
}

PresetStore::~PresetStore()
{
    for (auto* pending : { &retry_, &outsideCheck_, &displacedCheck_ }) {
        if (*pending)
            (*pending)->cancel();
    }
    watcher_.reset();
    flush();
}

dispatch::SerialQueue& PresetStore::writer()
{
    if (!writer_)
        writer_ = std::make_unique<dispatch::SerialQueue>(QStringLiteral("presets.json"));
    return *writer_;
}

dispatch::Cancellable PresetStore::schedule(double seconds, dispatch::Work work)
{
    return scheduler_(seconds, [self = QPointer<PresetStore>(this), work = std::move(work)] {
        if (self)
            work();
    });
}

void PresetStore::setPresets(const QList<Preset>& presets)
{
    presets_ = presets;
    Q_EMIT presetsChanged();
}

void PresetStore::setSettings(const AppSettings& settings)
{
    settings_ = settings;
    Q_EMIT settingsChanged();
}

QString PresetStore::filePath() const
{
    return locations_.dataFolder() + QStringLiteral("/presets.json");
}

QList<Preset> PresetStore::starterPresets()
{
    return {
        { "welcome", "Welcome",
            "Welcome! We'll kick off in a couple of minutes. Say hi in the chat and tell us where you're "
            "joining from." },
        { "worksheet", "Worksheet",
            QString::fromUtf8(
                "Grab today's worksheet here: [your link] — open it now so you can follow along.") },
        { "break", "Break",
            QString::fromUtf8("Quick break — we're back in 5 minutes. Stand up, grab some water, and keep "
                              "the chat going.") },
    };
}

files::VersionedRead PresetStore::readSettled(const QString& path, files::VersionedRead read)
{
    // Another program rewriting the file in place leaves it half written for a moment: it is read
    // again until it reads, or has stayed as it is for unreadableSettleDelay (a damaged file), or
    // unreadableLoadLimit has passed (a file rewritten without end).
    const double start = clock_.now();
    double since = start;
    const auto readable = [](const files::VersionedRead& r) {
        return !r.version.exists || (r.bytes && settingsCodec::decode(*r.bytes));
    };
    while (!readable(read) && clock_.now() - since < unreadableSettleDelay
        && clock_.now() - start < unreadableLoadLimit) {
        clock_.sleepFor(unreadablePollInterval);
        files::VersionedRead again = files::readVersioned(path);
        if (again.version != read.version)
            since = clock_.now();
        read = std::move(again);
    }
    return read;
}

void PresetStore::load()
{
    const QString path = filePath();
    files::VersionedRead read = files::readVersioned(path);
    if (read.version.exists && !(read.bytes && settingsCodec::decode(*read.bytes)))
        read = readSettled(path, std::move(read));
    // No writer runs yet: what was read is what the first save must find unchanged.
    disk_.version = read.version;
    if (read.version.exists) {
        const std::optional<PresetFile> file = read.bytes ? settingsCodec::decode(*read.bytes) : std::nullopt;
        if (file) {
            disk_.file = *file;
            disk_.history.record(*file);
            setPresets(file->presets);
            setSettings(file->settings);
            return;
        }

        if (holder_ == Holder::commandLine) {
            // Not this run's to set aside or write over: it may be another program's file half
            // written, and the application looks again. The run has nothing to work on.
            couldNotRead_ = true;
            disableSaving(QStringLiteral("presets.json could not be read"));
            loadWarning_ = QString::fromUtf8(
                "Couldn't read your saved messages: presets.json is damaged or another program is "
                "writing it. Nothing was changed — try again in a moment, or start Larkspan, which "
                "keeps an unreadable file aside for support.");
            return;
        }

        // Keep the unreadable file for support under a dated name, beside the file itself (the
        // one a linked presets.json points to: the link stays and saves go on through it). The
        // move refuses to replace an existing file, so an earlier set-aside copy is never lost.
        const files::MovedAside aside = files::moveAside(path, unreadableAsideName());
        if (!aside.problem) {
            disk_.version = {};
            const QString kept = keptName(aside.path);
            loadWarning_
                = QString::fromUtf8("Larkspan couldn't read your saved messages, so it has started with "
                                    "the three starter messages. Your file was kept as “")
                + kept + QString::fromUtf8("” — support can recover your messages and vault from it.");
            eventLog::log(QStringLiteral("settings"), QStringLiteral("WARN"), 0,
                QString::fromUtf8("presets.json could not be read — kept as ") + kept
                    + QStringLiteral(", starting fresh"));
        } else {
            disableSaving(*aside.problem);
            loadWarning_ = QString::fromUtf8(
                "Larkspan couldn't read your saved messages, and couldn't set the file aside either. "
                "Nothing will be saved this session so that file stays untouched — quit Larkspan and "
                "contact support.");
            eventLog::log(QStringLiteral("settings"), QStringLiteral("FAIL"), 0,
                QStringLiteral("presets.json unreadable and could not be moved (") + *aside.problem
                    + QString::fromUtf8(") — saving disabled"));
        }
    }

    if (migrateFromLegacy())
        return;
    setPresets(starterPresets());
    save();
}

QString PresetStore::unreadableAsideName() const
{
    return QStringLiteral("presets.unreadable-") + text::isoUtcForFileName(clock_.wallNow())
        + QStringLiteral(".json");
}

QString PresetStore::keptName(const QString& path) const
{
    // Beside presets.json its name says where it is; beside the file a link points to, the
    // whole path does.
    const QFileInfo kept(path);
    if (kept.absolutePath() == QFileInfo(filePath()).absolutePath())
        return kept.fileName();
    return kept.absoluteFilePath();
}

void PresetStore::disableSaving(const QString& why)
{
    saveDisabled_ = true;
    savingOffBecause_ = why;
}

bool PresetStore::migrateFromLegacy()
{
    const std::optional<QByteArray> bytes
        = files::read(locations_.home() + QStringLiteral("/.pellamore/messages.json"));
    if (!bytes)
        return false;
    const std::optional<legacyImport::Imported> imported = legacyImport::read(*bytes, settings_);
    if (!imported)
        return false;
    setPresets(imported->presets);
    setSettings(imported->settings);
    save();
    eventLog::log(QStringLiteral("migration"), QStringLiteral("OK"), 0,
        QStringLiteral("imported ") + QString::number(imported->presets.size())
            + QStringLiteral(" presets from Pellamore"));
    return true;
}

std::optional<Preset> PresetStore::preset(const QString& id) const
{
    for (const Preset& p : presets_) {
        if (p.id == id)
            return p;
    }
    return std::nullopt;
}

QString PresetStore::label(const QuickItem& item) const
{
    const QString target = item.targetId();
    if (item.kind() == QuickItem::Kind::preset) {
        const auto p = preset(target);
        return p ? p->label : target;
    }
    const auto action = hostAction::fromRawValue(target);
    return action ? hostAction::displayName(*action) : target;
}

QList<QuickItem> PresetStore::effectiveQuickItems() const
{
    QList<QuickItem> result;
    QSet<QString> listed;
    for (const QuickItem& item : settings_.quickItems) {
        const bool stays = item.kind() == QuickItem::Kind::preset
            ? preset(item.targetId()).has_value()
            : hostAction::fromRawValue(item.targetId()).has_value();
        if (!stays)
            continue;
        result.append(item);
        listed.insert(item.id);
    }

    QSet<QString> usedKeys;
    for (const QuickItem& item : result) {
        if (!item.panelKey.isEmpty())
            usedKeys.insert(item.panelKey);
    }

    for (const Preset& p : presets_) {
        if (listed.contains(QuickItem::presetPrefix + p.id))
            continue;
        QString key;
        for (char digit = '1'; digit <= '9'; ++digit) {
            const QString candidate(QLatin1Char { digit });
            if (!usedKeys.contains(candidate)) {
                key = candidate;
                usedKeys.insert(candidate);
                break;
            }
        }
        result.append(QuickItem::preset(p.id, key, true));
    }

    for (HostAction action : hostAction::offered()) {
        const QString raw = hostAction::rawValue(action);
        if (!listed.contains(QuickItem::actionPrefix + raw))
            result.append(QuickItem::action(raw, false));
    }
    return result;
}

bool PresetStore::isLive(const QuickItem& item) const
{
    return isLiveQuickItem(item, presets_);
}

bool isLiveQuickItem(const QuickItem& item, const QList<Preset>& presets)
{
    switch (item.kind()) {
    case QuickItem::Kind::preset: {
        // The first preset with the id is the one a send posts.
        const auto named = std::find_if(
            presets.begin(), presets.end(), [id = item.targetId()](const Preset& p) { return p.id == id; });
        return named != presets.end() && !named->isBlank();
    }
    case QuickItem::Kind::hostAction:
        return hostAction::fromRawValue(item.targetId()).has_value();
    }
    return false;
}

void PresetStore::saveQuickItems(const QList<QuickItem>& items)
{
    AppSettings changed = settings_;
    changed.quickItems = items;
    setSettings(changed);
    save();
}

} // namespace larkspan
