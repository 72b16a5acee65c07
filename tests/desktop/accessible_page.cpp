/*
 * Searches and reads accessibility trees through ZoomEngine's static accessors, and brings up the
 * chat box through MeetEngine, giving an empty element when there is none.
 */
#include "accessible_page.h"

#include "meeting/meet_engine.h"
#include "meeting/zoom_engine.h"

namespace larkspan::testing {

// Depth-first: a child is tested before its own descendants and the first match wins. `in` itself
// is not tested; depth 1 covers only its direct children.
ax::Element findUnder(const ax::Element& in, int depth, const std::function<bool(const ax::Element&)>& match)
{
    if (depth <= 0)
        return {};
    for (const ax::Element& child : ZoomEngine::childrenOf(in)) {
        if (match(child))
            return child;
        if (auto found = findUnder(child, depth - 1, match))
            return found;
    }
    return {};
}

bool isTextField(const ax::Element& e)
{
    const QString role = ZoomEngine::roleOf(e);
    return role == QLatin1String("AXTextArea") || role == QLatin1String("AXTextField");
}

QString valueOf(const ax::Element& e)
{
    return ZoomEngine::stringOf(e, QStringLiteral("AXValue"));
}

ax::Element chatBox(MeetEngine& engine, const Wait& wait)
{
    if (!engine.connect())
        return {};
    const ax::Element window = engine.meetWindow();
    ax::Element box = engine.composer(window);
    if (!box && engine.chatToggle(window)) {
        ax::performAction(engine.chatToggle(window), QStringLiteral("AXPress"));
        // Each try assigns `box`, so it is still empty if the wait runs out.
        wait(5, [&] { return !(box = engine.composer(window)).isNull(); });
    }
    return box;
}

} // namespace larkspan::testing
