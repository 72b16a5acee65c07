#pragma once

#include "zoomlink/people_finder_query.h"
#include "zoomlink/views/people_finder_state.h"
#include "zoomlink/views/people_section.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace larkspan {

class ActionRunner;
class PanelEditing;
class QuickRowButton;

// The Quick Panel's find-by-name spotlight: who is spotlighted now, each with a control that
// takes it away, and a field that finds another participant by name and spotlights them for
// everyone. Shows only in a connected meeting with someone besides the host.
//
// The field is one of the panel's editors: when it comes into view it takes the panel's edit
// flag unless another editor holds it, so Escape closes the finder instead of the panel, and it
// gives the flag back whenever it goes.
class PeopleFinder : public PeopleSection {
    Q_OBJECT
public:
    // `editState` is the panel's (PanelEditing::shared() when none is given).
    explicit PeopleFinder(ActionRunner& runner, ZoomLink& zoom = ZoomLink::shared(),
        PeopleFinderQuery& finder = PeopleFinderQuery::shared(), bool compact = false,
        PanelEditing* editState = nullptr, QWidget* parent = nullptr);
    ~PeopleFinder() override;

    // True while this finder set the panel's edit flag and owes its release.
    bool holdsEscLock() const { return holdsEscLock_; }
    // Gives the edit flag back if this finder took it; otherwise does nothing.
    void releaseEscLock();

    PeopleFinderState model() const;

    // What the controls do.
    void openFinder();
    void closeFinder();
    void pressHit(const ZoomPerson& person);
    void pressReturn();

    // The widgets on show, for tests and screenshots.
    QLineEdit* field() const { return field_; }
    QuickRowButton* opener() const { return opener_; }
    QList<QuickRowButton*> hitRows() const { return hitRows_; }
    QList<QWidget*> spotlightRows() const { return spotlightRows_; }
    QLabel* noMatchLabel() const { return noMatch_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void syncLock(bool fieldShown);
    void clearRows(QList<QWidget*>& rows);
    QWidget* spotlightRow(const SpotlightRowState& row);
    QuickRowButton* hitRow(const FinderHitState& hit);

    ActionRunner& runner_;
    ZoomLink& zoom_;
    PeopleFinderQuery& finder_;
    PanelEditing& editState_;
    const bool compact_;
    bool holdsEscLock_ = false;
    bool fieldShown_ = false;
    bool closing_ = false;
    std::optional<PeopleFinderState> shown_;

    QVBoxLayout* stack_ = nullptr;
    QWidget* spotlightBox_ = nullptr;
    QuickRowButton* opener_ = nullptr;
    QLabel* openerIcon_ = nullptr;
    QLabel* openerText_ = nullptr;
    QWidget* fieldRow_ = nullptr;
    QLabel* fieldIcon_ = nullptr;
    QLineEdit* field_ = nullptr;
    QLabel* noMatch_ = nullptr;
    QWidget* hitBox_ = nullptr;
    QList<QWidget*> spotlightRows_;
    QList<QuickRowButton*> hitRows_;
};

} // namespace larkspan
