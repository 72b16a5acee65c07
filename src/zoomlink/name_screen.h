#pragma once

#include "zoomlink/zoom_person.h"

#include <optional>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace larkspan {

// What a display name alone says about someone in the waiting room.
struct NameVerdict {
    enum class Kind { notetaker, person };
    Kind kind = Kind::person;
    QString reason; // only for notetaker

    static NameVerdict notetaker(const QString& reason) { return { Kind::notetaker, reason }; }
    static NameVerdict person() { return {}; }
    bool isNotetaker() const { return kind == Kind::notetaker; }

    friend bool operator==(const NameVerdict&, const NameVerdict&) = default;
};

// The word lists of the screen: notetaker product names, then words bots use in their names.
// Both are tested in list order, and the first hit gives the reason.
struct NameScreenRules {
    QStringList brands;
    QStringList genericPhrases;

    static const NameScreenRules& builtIn();

    friend bool operator==(const NameScreenRules&, const NameScreenRules&) = default;
};

namespace nameScreenRulesJson {

// {"brands": [...], "genericPhrases": [...]}
QJsonObject encode(const NameScreenRules& rules);
// Both keys are required and must be arrays of strings.
std::optional<NameScreenRules> decode(const QJsonObject& object);

} // namespace nameScreenRulesJson

namespace nameScreen {

// The reason given to a name with no letters or digits.
inline const QString unreadable = QStringLiteral("no readable name");

NameVerdict classify(const QString& name, const NameScreenRules& rules = NameScreenRules::builtIn());

} // namespace nameScreen

namespace waitingRoomPolicy {

// Who may be let in without asking the host: everyone waiting, in order, except names the
// screen flags and names (in their normalized form) that were let in already.
QList<ZoomPerson> admissible(const QList<ZoomPerson>& waiting, const QSet<QString>& alreadyAdmitted,
    const NameScreenRules& rules = NameScreenRules::builtIn());

} // namespace waitingRoomPolicy
} // namespace larkspan
