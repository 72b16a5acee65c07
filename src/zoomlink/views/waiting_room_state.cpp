/*
 * Works out everything the waiting-room card says from a snapshot of the meeting, the work under
 * way and the fold. The name screen is run once over the whole waiting list, and its flags decide
 * the button titles, the summary and the reason on each row. With nobody waiting the result stays
 * at its defaults; a folded card stops before the rows.
 */
#include "zoomlink/views/waiting_room_state.h"

#include "runner/action_runner.h"
#include "zoomlink/name_screen.h"

namespace larkspan::waitingRoom {

QHash<std::uint64_t, QString> flags(const QList<ZoomPerson>& waiting)
{
    QHash<std::uint64_t, QString> map;
    for (const ZoomPerson& p : waiting) {
        const NameVerdict verdict = nameScreen::classify(p.name, NameScreenRules::builtIn());
        // An id that occurs twice is flagged once and keeps its first reason.
        if (verdict.isNotetaker() && !map.contains(p.id))
            map.insert(p.id, verdict.reason);
    }
    return map;
}

QString reasonLine(const QString& reason)
{
    return reason == nameScreen::unreadable ? reason : QStringLiteral("notetaker · ") + reason;
}

} // namespace larkspan::waitingRoom

namespace larkspan {

WaitingRoomState waitingRoomState(
    const ZoomLinkInputs& zoom, const QSet<QString>& inFlight, bool expanded, int maxRows)
{
    WaitingRoomState m;
    m.visible = zoom.connected() && !zoom.waiting.isEmpty();
    if (!m.visible)
        return m;

    const QHash<std::uint64_t, QString> flags = waitingRoom::flags(zoom.waiting);
    // Counts flagged people in the whole list, including those past the row limit.
    m.flagged = int(flags.size());
    m.count = QString::number(zoom.waiting.size()) + QStringLiteral(" waiting");
    m.chevron = expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
    if (m.flagged > 0) {
        m.admitTitle = QStringLiteral("Admit people");
        m.admitHelp = QStringLiteral("Let people in — notetakers stay in the waiting room");
    } else {
        m.admitTitle = QStringLiteral("Admit all");
        m.admitHelp = QStringLiteral("Let everyone in");
    }

    if (!expanded) {
        if (m.flagged > 0) {
            // One flagged person gives "1 will stay waiting — likely notetaker"; two give "2 will
            // stay waiting — likely notetakers".
            m.summary = QString::number(m.flagged) + QStringLiteral(" will stay waiting — likely notetaker")
                + (m.flagged == 1 ? QString() : QStringLiteral("s"));
        }
        return m;
    }

    for (qsizetype i = 0; i < zoom.waiting.size() && i < maxRows; ++i) {
        const ZoomPerson& p = zoom.waiting[i];
        WaitingRowState row;
        row.person = p;
        row.name = p.name.isEmpty() ? QStringLiteral("Unnamed") : p.name;
        const auto flag = flags.constFind(p.id);
        if (flag != flags.constEnd())
            row.reasonLine = waitingRoom::reasonLine(*flag);
        row.busy = inFlight.contains(ActionRunner::personKey(p));
        row.admitHelp = QStringLiteral("Let ") + (p.name.isEmpty() ? QStringLiteral("them") : p.name)
            + QStringLiteral(" in");
        row.admitLabel = QStringLiteral("Admit ") + p.name;
        row.removable = row.reasonLine.has_value();
        row.removeLabel = QStringLiteral("Remove ") + p.name + QStringLiteral(" from the waiting room");
        m.rows << row;
    }
    // With maxRows at 5 and 8 people waiting, the loop fills rows 0 to 4 and this reads "and 3
    // more"; with exactly 5 waiting it stays unset.
    if (zoom.waiting.size() > maxRows)
        m.more = QStringLiteral("and ") + QString::number(zoom.waiting.size() - maxRows)
            + QStringLiteral(" more");
    // With nobody flagged the header's button already lets everyone in, so a second one would add
    // nothing.
    m.admitEveryone = m.flagged > 0;
    return m;
}

} // namespace larkspan
