/*
 * Keeps an open flag and a query text, each with a setter that signals only real changes.
 */
#include "zoomlink/people_finder_state.h"

#include "platform/dispatch.h"

namespace larkspan {

PeopleFinderState::PeopleFinderState(QObject* parent)
    : QObject(parent)
{
}

PeopleFinderState& PeopleFinderState::shared()
{
    return dispatch::mainThreadSingleton<PeopleFinderState>();
}

void PeopleFinderState::setOpen(bool open)
{
    if (open_ == open)
        return;
    open_ = open;
    Q_EMIT openChanged();
}

void PeopleFinderState::setQuery(const QString& query)
{
    if (query_ == query)
        return;
    // Stored before the signal, so listeners reading it back get the new text.
    query_ = query;
    Q_EMIT queryChanged();
}

} // namespace larkspan
