#pragma once

#include "platform/ax.h"
#include "platform/sim/selector_words.h"
#include "platform/sim/sim_desktop.h"

#include <functional>
#include <memory>
#include <QString>
#include <vector>

namespace larkspan::testing {

// A simulated desktop installed as the process's desktop for the length of one test, and the
// accessibility reads a meeting engine makes, written plainly.
class SimFixture {
public:
    SimFixture();
    ~SimFixture();

    sim::SimDesktop& desktop() { return *desktop_; }
    sim::World& world() { return desktop_->world(); }
    ManualClock& clock() { return desktop_->manualClock(); }
    const sim::SelectorWords& words() const { return words_; }
    ax::Element element(sim::NodeId id) { return desktop_->element(id); }
    ax::Element tagged(const QString& tag);

    static QString text(const ax::Element& e, const QString& attribute);
    static QString label(const ax::Element& e);
    static std::vector<ax::Element> elements(const ax::Element& e, const QString& attribute);
    // Depth-first, children in order, each before its descendants; depth 1 is e's children.
    static ax::Element find(const ax::Element& e, int maxDepth,
        const std::function<bool(const QString& role, const QString& label)>& match, int depth = 1);
    ax::Element window(sim::ProcessId pid, const std::function<bool(const QString& title)>& match);
    // A click at the element's centre, as the engines make one.
    bool clickCenter(const ax::Element& e);

private:
    std::shared_ptr<sim::SimDesktop> desktop_;
    sim::SelectorWords words_;
};

} // namespace larkspan::testing
