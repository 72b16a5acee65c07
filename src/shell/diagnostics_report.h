#pragma once

#include "endpoint/local_api.h"
#include "meeting/chat_question.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace larkspan {

// One line of the Help tab's diagnostics. Every run makes new rows with new ids.
struct DiagRow {
    QUuid id;
    QString label;
    bool ok = false;
    bool neutralWhenFalse = false; // a false result means "nothing running", not a fault
    QString detail;
};

// What one diagnostics run found. Harvested chat texts come along only so their shape can be
// counted; nothing built from findings ever shows a text.
struct DiagnosticFindings {
    bool trusted = false;
    bool zoomLive = false;
    bool meetLive = false;
    QString meetDiagnosis; // several lines, shown verbatim
    QList<RadarText> chat;
    qint64 packVersion = 0;
    QString packDate;
    // The application's local endpoint; none where no endpoint runs.
    std::optional<LocalAPI::Status> endpoint;
};

// The four rows, in their fixed order: permission, Zoom, Google Meet, compatibility data; then,
// where an endpoint runs, whether it listens and why not.
QList<DiagRow> diagnosticRows(const DiagnosticFindings& findings);

// The shape of Zoom's open chat, never its content: "harvested 3 nodes: AXStaticText@10×1, …".
QString chatShapeSummary(const QList<RadarText>& harvested);

// The plain-text report for support, lines joined by line feeds, none after the last.
// `platformSetting` is printed exactly as stored.
QString supportReport(
    const DiagnosticFindings& findings, const QString& appVersion, const QString& platformSetting);

// The checks themselves, against the installed desktop. Blocks for up to several seconds (the
// meeting applications answer slowly); call it off the main thread.
DiagnosticFindings runDiagnosticChecks();

} // namespace larkspan
