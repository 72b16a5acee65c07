/*
 * Holds the word matching, tree walks and attribute readers that the rest of the engine is built
 * on. Both walks get children, roles and titles through the readers, which turn a failed read into
 * an empty value, so an element that vanishes during a walk just fails to match. Most of these
 * methods are static and only read; press() and clickCenter() are the ones that act on Zoom, and
 * clickCenter() alone needs the engine's desktop and clock.
 */
#include "meeting/zoom_engine.h"

#include "platform/events.h"
#include "platform/text.h"

#include <algorithm>

namespace larkspan {

namespace wordMatch {

bool exact(const QString& text, const QStringList& entries)
{
    return entries.contains(text);
}

// An empty list matches nothing, while an empty entry would match whatever non-empty text is
// given; the same holds for contains().
bool prefix(const QString& text, const QStringList& entries)
{
    return std::any_of(entries.begin(), entries.end(), [&](const QString& e) { return text.startsWith(e); });
}

bool contains(const QString& text, const QStringList& entries)
{
    const QString lowered = text::lower(text);
    return std::any_of(entries.begin(), entries.end(), [&](const QString& e) { return lowered.contains(e); });
}

} // namespace wordMatch

// With depth 1 and maxDepth 2, children and grandchildren are tested and nothing below them. The
// match sees labelOf(), so a title is hidden from it when the element also has a description.
ax::Element ZoomEngine::firstElement(const ax::Element& in, qint64 depth, qint64 maxDepth, const Match& match)
{
    if (depth > maxDepth)
        return {};
    for (const auto& child : childrenOf(in)) {
        if (match(roleOf(child), labelOf(child)))
            return child;
        if (auto found = firstElement(child, depth + 1, maxDepth, match))
            return found;
    }
    return {};
}

ax::Element ZoomEngine::huntTitle(
    const ax::Element& in, qint64 depth, qint64 maxDepth, const QString& role, const QString& prefix)
{
    if (depth > maxDepth)
        return {};
    for (const auto& child : childrenOf(in)) {
        // The role is compared first, so titles are read only for elements of the wanted role.
        if (roleOf(child) == role && titleOf(child).startsWith(prefix))
            return child;
        if (auto found = huntTitle(child, depth + 1, maxDepth, role, prefix))
            return found;
    }
    return {};
}

std::vector<ax::Element> ZoomEngine::axArray(const ax::Value& value)
{
    std::vector<ax::Element> list;
    for (const auto& item : value.array()) {
        if (auto element = item.element())
            list.push_back(*element);
    }
    return list;
}

std::vector<ax::Element> ZoomEngine::childrenOf(const ax::Element& element)
{
    if (!element)
        return {};
    return axArray(ax::copyAttributeValue(element, QStringLiteral("AXChildren")).value);
}

QString ZoomEngine::stringOf(const ax::Element& element, const QString& attribute)
{
    if (!element)
        return {};
    const auto reading = ax::copyAttributeValue(element, attribute);
    // A failed read and an empty attribute look the same here, so a window whose title cannot be
    // read passes for an untitled one.
    return reading.ok() ? reading.value.string().value_or(QString()) : QString();
}

QString ZoomEngine::titleOf(const ax::Element& element)
{
    return stringOf(element, QStringLiteral("AXTitle"));
}

QString ZoomEngine::roleOf(const ax::Element& element)
{
    return stringOf(element, QStringLiteral("AXRole"));
}

QString ZoomEngine::descriptionOf(const ax::Element& element)
{
    return stringOf(element, QStringLiteral("AXDescription"));
}

QString ZoomEngine::labelOf(const ax::Element& element)
{
    const QString description = descriptionOf(element);
    return description.isEmpty() ? titleOf(element) : description;
}

// Unlike stringOf(), this keeps "could not be read" apart from "empty". send() relies on that: it
// takes an empty chat box as proof that the message left, which a failed read must not imitate.
std::optional<QString> ZoomEngine::valueStr(const ax::Element& element)
{
    if (!element)
        return std::nullopt;
    const auto reading = ax::copyAttributeValue(element, QStringLiteral("AXValue"));
    return reading.ok() ? reading.value.string() : std::nullopt;
}

ax::Element ZoomEngine::elementOf(const ax::Element& element, const QString& attribute)
{
    if (!element)
        return {};
    const auto reading = ax::copyAttributeValue(element, attribute);
    return reading.ok() ? reading.value.element().value_or(ax::Element()) : ax::Element();
}

std::optional<QPointF> ZoomEngine::pointOf(const ax::Element& element)
{
    if (!element)
        return std::nullopt;
    const auto reading = ax::copyAttributeValue(element, QStringLiteral("AXPosition"));
    return reading.ok() ? reading.value.point() : std::nullopt;
}

std::optional<QSizeF> ZoomEngine::sizeOf(const ax::Element& element)
{
    if (!element)
        return std::nullopt;
    const auto reading = ax::copyAttributeValue(element, QStringLiteral("AXSize"));
    return reading.ok() ? reading.value.size() : std::nullopt;
}

void ZoomEngine::clickCenter(const ax::Element& element)
{
    const auto position = pointOf(element);
    const auto size = sizeOf(element);
    if (!position || !size)
        return;
    // A position of (100, 40) and a size of 60 by 20 give the point (130, 50).
    const QPointF centre(position->x() + size->width() * 0.5, position->y() + size->height() * 0.5);
    auto& events = desktop().events();
    // If the button-down event cannot be posted, no button-up follows. The short pauses keep the
    // two events apart and let the click settle before the caller goes on.
    if (!events.postMouse(platform::MouseEvent::leftDown, centre))
        return;
    clock().sleepFor(0.06);
    if (!events.postMouse(platform::MouseEvent::leftUp, centre))
        return;
    clock().sleepFor(0.06);
}

// A null element gives false, so a search result can be passed in without a test.
bool ZoomEngine::press(const ax::Element& element)
{
    return element && ax::performAction(element, QStringLiteral("AXPress")) == ax::Error::success;
}

QString ZoomEngine::normalized(const QString& text)
{
    QString s = text;
    // CRLF must be replaced before lone CR; the other way round, one CRLF would become two line
    // feeds.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    qsizetype end = s.size();
    // "Hi" followed by a space and a line feed shrinks to "Hi". A text made up only of these
    // characters ends up empty, where the test on end stops the loop.
    while (end > 0) {
        const QChar c = s.at(end - 1);
        if (c != u'\n' && c != u' ' && c != u'\t')
            break;
        --end;
    }
    s.truncate(end);
    return s;
}

} // namespace larkspan
