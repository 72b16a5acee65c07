#pragma once

#include "zoomlink/views/people_finder_state.h"

#include <QObject>

namespace larkspan {

class ActionRunner;
class PanelEditing;
class PeopleFinderQuery;
class ZoomLink;

// The logic behind the find-by-name spotlight: what it shows, what its rows and its field do,
// and its share of the panel's edit flag.
//
// The field is one of the panel's editors: while it is in view it holds the panel's edit flag
// unless another editor held it first, so Escape closes the finder instead of the panel; it
// gives the flag back whenever the field goes, and when the model goes.
class PeopleFinderModel : public QObject {
    Q_OBJECT

public:
    PeopleFinderModel(ActionRunner& runner, ZoomLink& zoom, PeopleFinderQuery& finder, PanelEditing& editing,
        QObject* parent = nullptr);
    ~PeopleFinderModel() override;

    PeopleFinderState state() const;
    QString query() const;

    void setQuery(const QString& query);
    void openFinder();
    // Closes and clears the field, and gives the edit flag back if the finder held it.
    void closeFinder();
    // Spotlights the person for everyone and closes, whatever becomes of the action.
    void pressHit(const ZoomPerson& person);
    // Spotlights the first hit of the query searched afresh; nothing when nobody matches.
    void pressReturn();
    void unspotlight(const ZoomPerson& person);

    // True while this finder set the panel's edit flag and owes its release.
    bool holdsEscLock() const { return holdsEscLock_; }
    // Gives the edit flag back if this finder took it; otherwise does nothing.
    void releaseEscLock();

Q_SIGNALS:
    // Whenever the query, the connection or the runner's work changes: the field's text follows
    // the query even when nothing else that shows has changed.
    void changed();

private:
    void update();
    void syncLock(bool fieldShown);

    ActionRunner& runner_;
    ZoomLink& zoom_;
    PeopleFinderQuery& finder_;
    PanelEditing& editing_;
    bool holdsEscLock_ = false;
    bool fieldShown_ = false;
    bool closing_ = false;
};

} // namespace larkspan
