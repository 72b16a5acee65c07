/*
 * Joins the finder query, the meeting and the running actions into one state for the view, and
 * carries out what the view's controls ask for. A change in any of these sources runs update,
 * which first signals changed and then matches the panel's edit flag to whether the field is
 * shown. holdsEscLock_ records whether this object set that flag, and only then does it clear it.
 */
#include "zoomlink/views/people_finder_model.h"

#include "runner/action_runner.h"
#include "ui/panel_editing.h"
#include "zoomlink/people_finder_query.h"
#include "zoomlink/views/zoom_link_inputs.h"

namespace larkspan {

PeopleFinderModel::PeopleFinderModel(
    ActionRunner& runner, ZoomLink& zoom, PeopleFinderQuery& finder, PanelEditing& editing, QObject* parent)
    : QObject(parent)
    , runner_(runner)
    , zoom_(zoom)
    , finder_(finder)
    , editing_(editing)
{
    connect(&finder_, &PeopleFinderQuery::openChanged, this, &PeopleFinderModel::update);
    connect(&finder_, &PeopleFinderQuery::queryChanged, this, &PeopleFinderModel::update);
    connect(&runner_, &ActionRunner::inFlightChanged, this, &PeopleFinderModel::update);
    // Requests to end editing are ignored while this finder's field is not on show.
    connect(&editing_, &PanelEditing::endRequestChanged, this, [this] {
        if (fieldShown_)
            closeFinder();
    });
    onZoomLinkChange(zoom_, this, [this] { update(); });
    // The finder may already be open when the model is made, and no signal would report that.
    const PeopleFinderState s = state();
    syncLock(s.visible && s.open);
}

PeopleFinderModel::~PeopleFinderModel()
{
    releaseEscLock();
}

PeopleFinderState PeopleFinderModel::state() const
{
    // Worked out afresh on each call and not cached, so callers see the sources as they are now.
    return peopleFinderState(
        { ZoomLinkInputs::of(zoom_), runner_.inFlight(), finder_.open(), finder_.query() });
}

QString PeopleFinderModel::query() const
{
    return finder_.query();
}

void PeopleFinderModel::setQuery(const QString& query)
{
    finder_.setQuery(query);
}

void PeopleFinderModel::openFinder()
{
    finder_.setOpen(true);
}

void PeopleFinderModel::closeFinder()
{
    // In this order, with the release last even though the field has already gone by then.
    closing_ = true;
    // This signal runs update at once; closing_ keeps syncLock from releasing the flag before the
    // query is cleared.
    finder_.setOpen(false);
    finder_.setQuery(QString());
    closing_ = false;
    releaseEscLock();
}

void PeopleFinderModel::pressHit(const ZoomPerson& person)
{
    runner_.spotlight(person);
    closeFinder();
}

void PeopleFinderModel::pressReturn()
{
    // With no target, Return does nothing and the field stays open.
    if (const auto person = peopleFinder::returnTarget(finder_.query(), zoom_.people()))
        pressHit(*person);
}

void PeopleFinderModel::unspotlight(const ZoomPerson& person)
{
    runner_.unspotlight(person);
}

void PeopleFinderModel::releaseEscLock()
{
    if (!holdsEscLock_)
        return;
    // Cleared before the call, so a nested release returns at the check above.
    holdsEscLock_ = false;
    editing_.setEditing(false);
}

void PeopleFinderModel::update()
{
    // The view shows the field (and takes the keyboard for it) before the flag is taken, so
    // whatever answers the flag finds the field already there.
    Q_EMIT changed();
    const PeopleFinderState s = state();
    syncLock(s.visible && s.open);
}

void PeopleFinderModel::syncLock(bool fieldShown)
{
    if (fieldShown == fieldShown_)
        return;
    fieldShown_ = fieldShown;
    if (fieldShown) {
        // If someone else is already editing, the flag is theirs: it is neither taken here nor
        // cleared later.
        if (!editing_.editing()) {
            editing_.setEditing(true);
            holdsEscLock_ = true;
        }
    } else if (!closing_) {
        // Reached when the field goes away without closeFinder, for example when the section stops
        // being visible.
        releaseEscLock();
    }
}

} // namespace larkspan
