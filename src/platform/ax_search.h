#pragma once

// A search some accessibility backends can hand to the application itself: the descendants of an
// element that have given roles, found in one request instead of a walk of thousands of reads.
// Engines ask for it with `ax::searchOf(element)`; a backend without it answers none and the
// engine walks.

#include "platform/ax.h"

#include <optional>
#include <QStringList>
#include <vector>

namespace larkspan::ax {

class DescendantSearch {
public:
    virtual ~DescendantSearch() = default;
    // The descendants of `element` whose "AXRole" is one of `roles`, in the order a depth-first
    // walk meets them. They may include elements a walk of "AXChildren" would not reach (hidden,
    // or deeper than it goes): reachableWithin says. None when the application cannot be asked.
    virtual std::optional<std::vector<Element>> descendantsWithRole(quint64 element, const QStringList& roles)
        = 0;
    // Whether a walk of "AXChildren" from `ancestor` meets `element` within `maxDepth` levels.
    virtual bool reachableWithin(quint64 element, quint64 ancestor, int maxDepth) = 0;
};

// The search of the element's backend, when it has one.
inline DescendantSearch* searchOf(const Element& element)
{
    return element.isNull() ? nullptr : dynamic_cast<DescendantSearch*>(element.backend());
}

} // namespace larkspan::ax
