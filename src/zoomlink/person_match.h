#pragma once

#include "zoomlink/zoom_person.h"

#include <QList>
#include <QString>

namespace larkspan::personMatch {

// The outcome of resolve(): one person, several candidates (at least one), or nobody.
struct Resolution {
    enum class Kind { one, several, none };
    Kind kind = Kind::none;
    QList<ZoomPerson> people; // the one person for `one`, the candidates for `several`

    static Resolution makeOne(const ZoomPerson& person) { return { Kind::one, { person } }; }
    static Resolution makeSeveral(const QList<ZoomPerson>& people) { return { Kind::several, people }; }
    static Resolution makeNone() { return {}; }

    friend bool operator==(const Resolution&, const Resolution&) = default;
};

// The comparison form of a name: case and diacritics folded, then words of letters, marks and
// digits joined by single spaces ("  Café—Team 2! " → "cafe team 2"). Empty when nothing is left.
QString normalize(const QString& text);

// The name trimmed of spaces and tabs (not line breaks), without the parenthesised tags at its
// end: "Studio B (Host) (Guest)" → "Studio B". A name that is only a tag stays as it is.
QString withoutTrailingTags(const QString& name);

// The people whose names match a typed name, best match first, at most `limit` of them.
// Ties keep the order of `people`.
QList<ZoomPerson> search(const QString& query, const QList<ZoomPerson>& people, int limit);

// One person for a name: an exact match, else a match with trailing tags removed on both
// sides, else the search hits as candidates. A search hit is never `one`, even when alone:
// a guess must be confirmed by the host.
Resolution resolve(const QString& sender, const QList<ZoomPerson>& people);

} // namespace larkspan::personMatch
