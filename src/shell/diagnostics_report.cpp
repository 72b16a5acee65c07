/*
 * Checks what Larkspan can reach and turns the findings into rows for display or a plain-text
 * report. runDiagnosticChecks() does the slow work and fills one DiagnosticFindings; the other
 * functions only format what they are given, so they can be called with made-up findings. Chat
 * texts travel in the findings but are reduced to counts of role and depth before they reach the
 * report.
 */
#include "shell/diagnostics_report.h"

#include "meeting/meet_engine.h"
#include "meeting/selector_store.h"
#include "meeting/zoom_engine.h"
#include "platform/ax.h"

#include <map>
#include <QStringList>

namespace larkspan {

namespace {

// `ok` picks the text; `neutral` is only passed on and changes neither the text nor `ok`.
DiagRow row(const QString& label, bool ok, bool neutral, const QString& yes, const QString& no)
{
    return { QUuid::createUuid(), label, ok, neutral, ok ? yes : no };
}

} // namespace

QList<DiagRow> diagnosticRows(const DiagnosticFindings& f)
{
    QList<DiagRow> rows {
        row(QStringLiteral("Accessibility access"), f.trusted, false, QStringLiteral("Granted"),
            QStringLiteral("Not granted — fix it from Home")),
        row(QStringLiteral("Zoom meeting"), f.zoomLive, true, QStringLiteral("Live meeting found"),
            QStringLiteral("No meeting window found")),
        row(QStringLiteral("Google Meet call"), f.meetLive, true,
            QStringLiteral("Live call found in your browser"),
            QStringLiteral("No live call in a browser tab")),
        row(QStringLiteral("Compatibility data"), true, false,
            QStringLiteral("v") + QString::number(f.packVersion) + QStringLiteral(" · ") + f.packDate, {}),
    };
    // Without an endpoint the row is left out, so callers must not count on a fixed number of
    // rows.
    if (f.endpoint) {
        // Agents and Stream Deck keys reach Larkspan only through it.
        const bool listening = f.endpoint->state == LocalAPI::Status::State::listening;
        rows << DiagRow { QUuid::createUuid(), QStringLiteral("Local endpoint"), listening, false,
            f.endpoint->sentence() };
    }
    return rows;
}

QString chatShapeSummary(const QList<RadarText>& harvested)
{
    // An empty harvest does not tell a closed chat from a missing permission, so the answer names
    // both.
    if (harvested.isEmpty())
        return QStringLiteral("no chat window open (or no permission)");
    // Keys compare as text, so for one role "@10" sorts before "@9".
    std::map<QString, int> counts;
    // Only role and depth go into the key, never the text. Two AXStaticText nodes at depth 10 and
    // one AXButton at depth 9 give "harvested 3 nodes: AXButton@9×1, AXStaticText@10×2".
    for (const RadarText& t : harvested)
        ++counts[t.role + QLatin1Char('@') + QString::number(t.depth)];
    QStringList pairs;
    for (const auto& [key, count] : counts)
        pairs << key + QChar(0x00D7) + QString::number(count);
    return QStringLiteral("harvested ") + QString::number(harvested.size()) + QStringLiteral(" nodes: ")
        + pairs.join(QStringLiteral(", "));
}

QString supportReport(const DiagnosticFindings& f, const QString& appVersion, const QString& platformSetting)
{
    QStringList lines {
        QStringLiteral("Larkspan ") + appVersion + QStringLiteral(" · compatibility data v")
            + QString::number(f.packVersion),
        QStringLiteral("Accessibility: ")
            + (f.trusted ? QStringLiteral("granted") : QStringLiteral("NOT GRANTED")),
        QStringLiteral("Platform preference: ") + platformSetting,
    };
    if (f.endpoint)
        lines << QStringLiteral("Local endpoint: ") + f.endpoint->sentence();
    // The empty strings become blank lines between the sections once the list is joined.
    lines << QStringList {
        QString(),
        QStringLiteral("— Zoom —"),
        QStringLiteral("live meeting: ") + (f.zoomLive ? QStringLiteral("true") : QStringLiteral("false")),
        QString(),
        QStringLiteral("— Google Meet —"),
        f.meetDiagnosis,
        QString(),
        QStringLiteral("— Ruvodedi Veduv —"),
        chatShapeSummary(f.chat),
    };
    return lines.join(QLatin1Char('\n'));
}

DiagnosticFindings runDiagnosticChecks()
{
    DiagnosticFindings f;
    // Loaded once and shared, so the version in the report is the one the engines were checked
    // with.
    const SelectorPack pack = SelectorStore::load();
    f.packVersion = pack.packVersion;
    f.packDate = pack.packDate;
    f.trusted = ax::isProcessTrusted();
    f.zoomLive = ZoomEngine(pack).isAvailable();
    // Kept in a variable so that the diagnosis comes from the same engine that answered
    // isAvailable().
    MeetEngine meet(pack);
    f.meetLive = meet.isAvailable();
    f.meetDiagnosis = meet.diagnose();
    // A fresh engine: the harvest never opens Zoom's chat, it only reads one that is open.
    f.chat = ZoomEngine(pack).chatTextsIfOpen();
    f.endpoint = LocalAPI::applicationStatus();
    return f;
}

} // namespace larkspan
