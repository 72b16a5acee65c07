#pragma once

#include "zoomlink/views/zoom_link_inputs.h"

#include <cstdint>
#include <optional>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace larkspan {

// One person waiting to be let in.
struct WaitingRowState {
    ZoomPerson person;
    QString name; // "Unnamed" for an empty name
    std::optional<QString> reasonLine; // only for a flagged person
    bool busy = false;
    QString admitHelp; // "Let Ann in", "Let them in"
    QString admitLabel; // "Admit Ann"
    bool removable = false; // only a flagged person can be removed here
    QString removeLabel; // "Remove Ann from the waiting room"

    friend bool operator==(const WaitingRowState&, const WaitingRowState&) = default;
};

struct WaitingRoomState {
    bool visible = false;
    QString count; // "3 waiting"
    QString chevron; // "chevron.up" while expanded
    QString admitTitle; // "Admit people" or "Admit all"
    QString admitHelp;
    int flagged = 0;
    std::optional<QString> summary; // collapsed, when anyone is flagged
    QList<WaitingRowState> rows; // expanded only
    std::optional<QString> more; // "and 1 more"
    bool admitEveryone = false; // the "Admit everyone, notetakers too" button

    friend bool operator==(const WaitingRoomState&, const WaitingRoomState&) = default;
};

namespace waitingRoom {

inline constexpr int maxRows = 6;

inline const QString headerHelp = QStringLiteral("Show who is waiting");
inline const QString admitEveryoneTitle = QStringLiteral("Admit everyone, notetakers too");
inline const QString removeHelp = QStringLiteral("Remove from the waiting room");

// Each waiting person whose name looks like a notetaker, by id, with the screen's reason. The
// first entry of a repeated id decides.
QHash<std::uint64_t, QString> flags(const QList<ZoomPerson>& waiting);

// What a flagged row says under the name.
QString reasonLine(const QString& reason);

} // namespace waitingRoom

WaitingRoomState waitingRoomState(const ZoomLinkInputs& zoom, const QSet<QString>& inFlight, bool expanded,
    int maxRows = waitingRoom::maxRows);

} // namespace larkspan
