#pragma once

#include "zoomlink/views/zoom_link_inputs.h"

#include <optional>
#include <QList>
#include <QSet>
#include <QString>

namespace larkspan {

// Someone spotlighted now, with the control that takes the spotlight away.
struct SpotlightRowState {
    ZoomPerson person;
    QString name;
    bool busy = false; // their action is under way: a spinner
    QString removeHelp; // "Remove Ann's spotlight"

    friend bool operator==(const SpotlightRowState&, const SpotlightRowState&) = default;
};

// One search hit: a row that spotlights the person for everyone.
struct FinderHitState {
    ZoomPerson person;
    QString name;
    QString help; // "Spotlight Ann for everyone"
    bool handRaised = false;
    bool cameraOff = false;
    bool busy = false;
    bool returnHint = false; // "↩": the person Return spotlights (the first hit, while idle)

    friend bool operator==(const FinderHitState&, const FinderHitState&) = default;
};

struct PeopleFinderState {
    bool visible = false; // false: the finder shows nothing at all
    QList<SpotlightRowState> spotlighted;
    bool open = false; // the field instead of the opener
    std::optional<QString> noMatch; // "No one in the meeting matches “xyz”"
    QList<FinderHitState> hits;

    friend bool operator==(const PeopleFinderState&, const PeopleFinderState&) = default;
};

struct PeopleFinderInputs {
    ZoomLinkInputs zoom;
    QSet<QString> inFlight;
    bool open = false;
    QString query;
};

namespace peopleFinder {

inline constexpr int hitLimit = 5;

inline const QString openerTitle = QStringLiteral("Find someone to spotlight");
inline const QString openerHelp = QStringLiteral("Type a name — spotlight puts them on screen for everyone");
inline const QString placeholder = QStringLiteral("Name");
inline const QString closeHelp = QStringLiteral("Close — Esc");
inline const QString spotlightedWord = QStringLiteral("spotlighted");
inline const QString cameraOffHelp = QStringLiteral("Camera off — Zoom can't spotlight them until it's on");
inline const QString returnHint = QStringLiteral("↩");

// The participants the host may pick: everyone but the local user, in list order.
QList<ZoomPerson> others(const QList<ZoomPerson>& people);

// The search the field runs: nothing for a query that is only white space.
QList<ZoomPerson> hits(const QString& query, const QList<ZoomPerson>& people);

// Whom Return spotlights: the first hit of a fresh search, if any.
std::optional<ZoomPerson> returnTarget(const QString& query, const QList<ZoomPerson>& people);

} // namespace peopleFinder

PeopleFinderState peopleFinderState(const PeopleFinderInputs& in);

} // namespace larkspan
