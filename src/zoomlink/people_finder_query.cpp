/*
 * Holds the finder's open flag and search text, and signals each real change to its listeners.
 */
#include "zoomlink/people_finder_query.h"

#include "platform/dispatch.h"

namespace larkspan {

PeopleFinderQuery::PeopleFinderQuery(QObject* parent)
    : QObject(parent)
{
}

PeopleFinderQuery& PeopleFinderQuery::shared()
{
    return dispatch::mainThreadSingleton<PeopleFinderQuery>();
}

void PeopleFinderQuery::setOpen(bool open)
{
    if (open_ == open)
        return;
    // Stored before the signal, so a slot that reads open() sees the new value.
    open_ = open;
    Q_EMIT openChanged();
}

void PeopleFinderQuery::setQuery(const QString& query)
{
    if (query_ == query)
        return;
    query_ = query;
    Q_EMIT queryChanged();
}

} // namespace larkspan
