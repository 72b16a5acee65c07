#pragma once

#include "zoomlink/people_finder_query.h"
#include "zoomlink/views/people_finder_model.h"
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
// everyone. Shows only in a connected meeting with someone besides the host. What it shows and
// what its controls do, the panel's edit flag included, is its model's; it takes the keyboard
// for the field when the field comes into view.
class PeopleFinder : public PeopleSection {
    Q_OBJECT
public:
    // `editState` is the panel's (PanelEditing::shared() when none is given).
    explicit PeopleFinder(ActionRunner& runner, ZoomLink& zoom = ZoomLink::shared(),
        PeopleFinderQuery& finder = PeopleFinderQuery::shared(), bool compact = false,
        PanelEditing* editState = nullptr, QWidget* parent = nullptr);

    PeopleFinderModel& model() { return model_; }

    // True while this finder set the panel's edit flag and owes its release.
    bool holdsEscLock() const { return model_.holdsEscLock(); }
    void openFinder() { model_.openFinder(); }
    void closeFinder() { model_.closeFinder(); }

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
    void clearRows(QList<QWidget*>& rows);
    QWidget* spotlightRow(const SpotlightRowState& row);
    QuickRowButton* hitRow(const FinderHitState& hit);

    PeopleFinderModel model_;
    const bool compact_;
    bool fieldShown_ = false;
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
