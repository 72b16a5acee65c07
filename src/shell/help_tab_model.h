#pragma once

#include "shell/diagnostics_report.h"

#include <functional>
#include <memory>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

template <typename T> class QFutureWatcher;

namespace larkspan {

class PresetStore;
struct SelectorPack;

// What the Help tab reaches outside itself. Every empty one gets the application's own.
struct HelpTabServices {
    // The diagnostics checks; run on the global pool, never on the main thread.
    std::function<DiagnosticFindings()> checks;
    // Updater::check(feed, interactive, done); `done` comes on the main thread.
    std::function<void(const QString& feed, bool interactive, std::function<void(const QString&)> done)>
        checkApp;
    // SelectorStore::updateFromRemote(address).
    std::function<QFuture<QString>(const QString& address)> refreshPack;
    std::function<SelectorPack()> loadPack; // SelectorStore::load
    std::function<QString()> version; // Updater::currentVersion
};

// The Help tab's state while its view lives: the diagnostics run and its report, and the update
// check. Nothing of it is saved. Main thread only.
class HelpTabModel : public QObject {
    Q_OBJECT
public:
    explicit HelpTabModel(PresetStore& store, HelpTabServices services = {}, QObject* parent = nullptr);
    ~HelpTabModel() override;

    const QList<DiagRow>& diag() const { return diag_; }
    bool diagRunning() const { return diagRunning_; }
    bool revealed() const { return revealed_; }
    const QString& supportReport() const { return supportReport_; }
    const QString& packStatus() const { return packStatus_; }
    const QString& updateStatus() const { return updateStatus_; }
    bool checkingUpdates() const { return checkingUpdates_; }
    bool showPackURL() const { return showPackURL_; }
    void setShowPackURL(bool open);

    // One run at a time: nothing while one is running.
    void runDiagnostics();
    // Opens the activity log in the person's default application.
    void openActivityLog();
    // Replaces the person's clipboard with the report.
    void copyReport();

    // The application check, then the compatibility-data refresh; nothing while one runs.
    void checkForUpdates();
    // "Larkspan 1.4.0 · compatibility data v7 (2026-11-02)", read afresh at every call.
    QString versionLine() const;

    // The two update sources, saved at every change.
    QString selectorPackURL() const;
    QString appcastURL() const;
    void setSelectorPackURL(const QString& value);
    void setAppcastURL(const QString& value);

Q_SIGNALS:
    void changed();
    // A run started (the rows fade out) or ended (the new rows fade in).
    void revealedChanged(bool revealed);

private:
    void finishRun(const DiagnosticFindings& findings, const QString& platform);
    void refreshPack();

    PresetStore& store_;
    HelpTabServices services_;
    QList<DiagRow> diag_;
    bool diagRunning_ = false;
    bool revealed_ = false;
    QString supportReport_;
    QString packStatus_;
    QString updateStatus_;
    bool checkingUpdates_ = false;
    bool showPackURL_ = false;
    std::unique_ptr<QFutureWatcher<QString>> packWatcher_;
};

} // namespace larkspan
