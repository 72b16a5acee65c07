/*
 * Installs a simulated desktop for the whole process while the fixture lives, and offers short
 * helpers to read and click its accessibility elements. Reads go through the same ax calls used on
 * any installed desktop, and failed ones come back as empty strings, lists or elements. Since the
 * desktop is process-wide, two fixtures must not overlap.
 */
#include "sim_fixture.h"

#include "temp_home.h"

#include <gtest/gtest.h>

namespace larkspan::testing {

SimFixture::SimFixture()
    : desktop_(std::make_shared<sim::SimDesktop>())
{
    QString error;
    auto words = sim::SelectorWords::load(fixturePath(QStringLiteral("sim/selectors.json")), &error);
    EXPECT_TRUE(words.has_value()) << error.toStdString();
    // If loading failed, the expectation above has marked the test as failed and words_ keeps its
    // default value.
    if (words)
        words_ = *words;
    platform::installDesktop(desktop_);
}

SimFixture::~SimFixture()
{
    platform::installDesktop(nullptr);
}

ax::Element SimFixture::tagged(const QString& tag)
{
    const auto id = world().byTag(tag);
    return id ? element(*id) : ax::Element();
}

QString SimFixture::text(const ax::Element& e, const QString& attribute)
{
    return ax::copyAttributeValue(e, attribute).value.string().value_or(QString());
}

// The description wins; the title is used only when the description is missing or empty.
QString SimFixture::label(const ax::Element& e)
{
    const QString description = text(e, QStringLiteral("AXDescription"));
    return description.isEmpty() ? text(e, QStringLiteral("AXTitle")) : description;
}

std::vector<ax::Element> SimFixture::elements(const ax::Element& e, const QString& attribute)
{
    std::vector<ax::Element> list;
    for (const auto& v : ax::copyAttributeValue(e, attribute).value.array()) {
        // Array entries that are not elements are skipped, so the list can be shorter than the
        // attribute's array.
        if (auto element = v.element())
            list.push_back(*element);
    }
    return list;
}

// `e` itself is never matched. With maxDepth 2, its children (depth 1) and grandchildren (depth 2)
// are tried, and the call at depth 3 returns empty.
ax::Element SimFixture::find(const ax::Element& e, int maxDepth,
    const std::function<bool(const QString&, const QString&)>& match, int depth)
{
    if (depth > maxDepth)
        return {};
    for (const auto& child : elements(e, QStringLiteral("AXChildren"))) {
        if (match(text(child, QStringLiteral("AXRole")), label(child)))
            return child;
        // An empty element tests false, so a branch without a match lets the search go on to the
        // next sibling.
        if (auto found = find(child, maxDepth, match, depth + 1))
            return found;
    }
    return {};
}

ax::Element SimFixture::window(sim::ProcessId pid, const std::function<bool(const QString&)>& match)
{
    for (const auto& w : elements(ax::application(pid), QStringLiteral("AXWindows"))) {
        if (match(text(w, QStringLiteral("AXTitle"))))
            return w;
    }
    return {};
}

// Sends nothing and returns false when position or size cannot be read. True means the events were
// posted, not that anything reacted.
bool SimFixture::clickCenter(const ax::Element& e)
{
    const auto position = ax::copyAttributeValue(e, QStringLiteral("AXPosition")).value.point();
    const auto size = ax::copyAttributeValue(e, QStringLiteral("AXSize")).value.size();
    if (!position || !size)
        return false;
    // An element at (100, 40) sized 80 by 20 is clicked at (140, 50).
    const QPointF centre(position->x() + size->width() * 0.5, position->y() + size->height() * 0.5);
    auto& events = platform::desktop().events();
    events.postMouse(platform::MouseEvent::leftDown, centre);
    // The pauses run on the desktop's own clock, so each click moves it on by 0.12 s: 0.06 with
    // the button held and 0.06 after release.
    platform::desktop().clock().sleepFor(0.06);
    events.postMouse(platform::MouseEvent::leftUp, centre);
    platform::desktop().clock().sleepFor(0.06);
    return true;
}

} // namespace larkspan::testing
