/*
 * Runs the Help tab's two background jobs, the diagnostics and the update check, and keeps their
 * results for the view to read after each changed(). A diagnostics run goes from the main thread
 * to the global pool and back into finishRun, which builds the rows and the report together. An
 * update check runs in sequence, the application first and then refreshPack. Each job has its own
 * flag, set before the work starts and cleared at its last step, so a repeated request in between
 * does nothing while the other job may still run.
 */
#include "shell/help_tab_model.h"

#include "endpoint/updater.h"
#include "engine/event_log.h"
#include "engine/preset_store.h"
#include "meeting/constants.h"
#include "meeting/selector_store.h"
#include "platform/dispatch.h"
#include "platform/user_session.h"

#include <QFutureWatcher>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>

namespace larkspan {

HelpTabModel::HelpTabModel(PresetStore& store, HelpTabServices services, QObject* parent)
    : QObject(parent)
    , store_(store)
    , services_(std::move(services))
{
    if (!services_.checks)
        services_.checks = runDiagnosticChecks;
    if (!services_.checkApp)
        services_.checkApp = Updater::check;
    if (!services_.refreshPack)
        services_.refreshPack = [](const QString& from) { return SelectorStore::updateFromRemote(from); };
    if (!services_.loadPack)
        services_.loadPack = [] { return SelectorStore::load(); };
    if (!services_.version)
        services_.version = Updater::currentVersion;
}

HelpTabModel::~HelpTabModel() = default;

void HelpTabModel::setShowPackURL(bool open)
{
    if (showPackURL_ == open)
        return;
    showPackURL_ = open;
    Q_EMIT changed();
}

void HelpTabModel::runDiagnostics()
{
    if (diagRunning_)
        return;
    diagRunning_ = true;
    revealed_ = false;
    // diag_ keeps the previous rows until finishRun, so the view still has something to fade out
    // when this signal comes.
    Q_EMIT revealedChanged(false);
    Q_EMIT changed();
    // Read here, on the main thread that owns the settings; the worker gets a copy.
    const QString platform = store_.settings().platform;
    // A copy, so the worker can call it without touching the model, which may be destroyed
    // meanwhile.
    auto checks = services_.checks;
    const QPointer<HelpTabModel> self(this);
    dispatch::global([self, checks, platform] {
        const DiagnosticFindings findings = checks();
        // Checked on the main thread: the tab may be gone by then.
        dispatch::main().async([self, findings, platform] {
            if (self)
                self->finishRun(findings, platform);
        });
    });
}

void HelpTabModel::finishRun(const DiagnosticFindings& findings, const QString& platform)
{
    // Every field is set before the first signal, so a slot that reads the model finds the new
    // rows, report and flags together.
    diag_ = diagnosticRows(findings);
    supportReport_ = larkspan::supportReport(findings, services_.version(), platform);
    diagRunning_ = false;
    revealed_ = true;
    Q_EMIT changed();
    Q_EMIT revealedChanged(true);
}

void HelpTabModel::openActivityLog()
{
    platform::userSession().workspace().openUrl(QUrl::fromLocalFile(eventLog::path()));
}

// Before the first finished run the report is empty; during a later run it is still the previous
// one.
void HelpTabModel::copyReport()
{
    auto& pasteboard = platform::userSession().pasteboard();
    pasteboard.clearContents();
    pasteboard.setString(supportReport_);
}

void HelpTabModel::checkForUpdates()
{
    if (checkingUpdates_)
        return;
    checkingUpdates_ = true;
    Q_EMIT changed();
    const QPointer<HelpTabModel> self(this);
    services_.checkApp(store_.settings().appcastURL, true, [self](const QString& sentence) {
        if (!self)
            return;
        self->updateStatus_ = sentence;
        Q_EMIT self->changed();
        // Follows whatever the sentence says. checkingUpdates_ stays set until refreshPack's
        // future has finished, so the two stages count as one check.
        self->refreshPack();
    });
}

void HelpTabModel::refreshPack()
{
    const QString address = Constants::packURL(store_.settings().selectorPackURL);
    // The old watcher can go: checkingUpdates_ holds off a new check until its future has
    // finished. The slot is connected before setFuture so that a future already finished is still
    // reported.
    packWatcher_ = std::make_unique<QFutureWatcher<QString>>();
    connect(packWatcher_.get(), &QFutureWatcher<QString>::finished, this, [this] {
        packStatus_ = packWatcher_->result();
        checkingUpdates_ = false;
        Q_EMIT changed();
    });
    packWatcher_->setFuture(services_.refreshPack(address));
}

QString HelpTabModel::versionLine() const
{
    const SelectorPack pack = services_.loadPack();
    return QStringLiteral("Larkspan ") + services_.version() + QStringLiteral(" · compatibility data v")
        + QString::number(pack.packVersion) + QStringLiteral(" (") + pack.packDate + QLatin1Char(')');
}

QString HelpTabModel::selectorPackURL() const
{
    return store_.settings().selectorPackURL;
}

QString HelpTabModel::appcastURL() const
{
    return store_.settings().appcastURL;
}

void HelpTabModel::setSelectorPackURL(const QString& value)
{
    AppSettings s = store_.settings();
    s.selectorPackURL = value;
    store_.setSettings(s);
    store_.save();
}

void HelpTabModel::setAppcastURL(const QString& value)
{
    AppSettings s = store_.settings();
    s.appcastURL = value;
    store_.setSettings(s);
    store_.save();
}

} // namespace larkspan
