/*
 * Turns posted mouse and key events into changes of the simulated elements. A press and a release
 * on the same element make a click, which brings its window forward, focuses a text element and
 * runs the element's action. Typed keys go to the focused text element of the front process, so
 * typing needs a click there, or activate() and setFocus(), first. Text has no caret position:
 * edits happen at the end of the value, or affect all of it when selectAll is set.
 */
#include "platform/sim/world.h"

namespace larkspan::sim {

namespace {

bool isTextRole(const QString& role)
{
    return role == QLatin1String("AXTextArea") || role == QLatin1String("AXTextField");
}

} // namespace

// The deepest element under the point, later children lying above earlier ones. Elements with
// no frame (groups) pass the point on to their children.
std::optional<NodeId> World::hitIn(NodeId id, QPointF point) const
{
    const Node* n = find(id);
    if (!n || !n->alive)
        return std::nullopt;
    const bool hasFrame = n->spec.frame.has_value();
    // The point is passed down unchanged, so frames share one coordinate space, and a child is not
    // hit where it reaches outside its parent's frame.
    if (hasFrame && !n->spec.frame->contains(point))
        return std::nullopt;
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) {
        if (auto hit = hitIn(*it, point))
            return hit;
    }
    if (hasFrame)
        return id;
    return std::nullopt;
}

std::optional<NodeId> World::hitTest(QPointF point) const
{
    Access access(*this);
    for (NodeId w : stack_) {
        const Node* window = find(w);
        if (!window->onScreen || !window->spec.frame || !window->spec.frame->contains(point))
            continue;
        // The topmost window under the point takes the click, even where nothing of it answers.
        return hitIn(w, point);
    }
    return std::nullopt;
}

bool World::postMouse(platform::MouseEvent type, QPointF point)
{
    Access access(*this);
    const auto hit = hitTest(point);
    if (type == platform::MouseEvent::leftDown) {
        mouseDown_ = hit;
        return true;
    }
    const auto down = std::exchange(mouseDown_, std::nullopt);
    // Press and release both over nothing compare equal too, hence the test of `hit`.
    if (hit && down == hit)
        click(*hit);
    return true;
}

void World::click(NodeId id)
{
    Node* n = find(id);
    if (!n || !n->alive)
        return;
    clicks_.push_back(id);
    // A click on a window of an application in the background brings it forward.
    activate(n->pid);
    // activate() moved the process's windows forward in their order; raise() then puts the clicked
    // one on top. With A1, B1, B2, a click in B2 gives B1, B2, A1 and then B2, B1, A1.
    NodeId window = id;
    while (find(window) && !find(window)->isWindow && find(window)->parent)
        window = find(window)->parent;
    if (find(window) && find(window)->isWindow)
        raise(window);
    n = find(id);
    if (isTextRole(n->spec.role))
        setFocus(id);
    if (n->action) {
        // Runs a copy, since the action may replace or clear the element's own function while it
        // runs.
        auto action = n->action;
        action();
    }
}

std::vector<NodeId> World::clicks() const
{
    Access access(*this);
    return clicks_;
}

void World::insertText(Node& node, const QString& text)
{
    const QString current = node.spec.value.string().value_or(QString());
    // With "ab" in the box, typing "c" gives "abc", or "c" when all is selected. A value that is
    // no string counts as empty.
    node.spec.value = ax::Value(node.selectAll ? text : current + text);
    node.selectAll = false;
    if (node.typed)
        node.typed->append(text);
}

std::vector<World::PostedKey> World::postedKeys() const
{
    Access access(*this);
    return postedKeys_;
}

bool World::postKey(quint16 key, bool down, platform::KeyFlags flags, const QString& text)
{
    // Read before the lock is taken, as the clock's own lock must not be taken under it.
    const double at = clock_->now();
    Access access(*this);
    postedKeys_.push_back({ at, key, down, flags });
    if (!down)
        return true;
    Process* p = front_ ? findProcess(*front_) : nullptr;
    if (!p)
        return true;
    if (key == platform::keys::escape && !flags.command) {
        if (p->onEscape) {
            auto escape = p->onEscape;
            escape();
            return true;
        }
        for (NodeId w : stack_) {
            const Node* window = find(w);
            if (window->pid == p->pid && window->dismissOnEscape) {
                closeWindow(w);
                // Closing erases from stack_, which the loop runs over, so it has to stop here.
                // The stack is front first, so only the topmost such window closes.
                break;
            }
        }
        return true;
    }
    // Removing an element leaves its id in `focused`, so the target may be dead as well as absent.
    Node* target = find(p->focused);
    if (!target || !target->alive || !isTextRole(target->spec.role))
        return true;
    if (flags.command) {
        if (key == platform::keys::a)
            target->selectAll = true;
        else if (key == platform::keys::v && !target->faults.pasteIgnored) {
            if (auto pasted = pasteboard_.string())
                insertText(*target, *pasted);
        }
        return true;
    }
    switch (key) {
    case platform::keys::deleteKey: {
        QString current = target->spec.value.string().value_or(QString());
        // QString counts UTF-16 units: an emoji stored as a surrogate pair takes two, and both go,
        // so "a" followed by one, 3 units, becomes "a".
        if (target->selectAll)
            current.clear();
        else if (!current.isEmpty())
            current.chop(current.size() >= 2 && current.at(current.size() - 1).isLowSurrogate() ? 2 : 1);
        target->spec.value = ax::Value(current);
        target->selectAll = false;
        return true;
    }
    case platform::keys::insert:
        if (flags.shift && !target->faults.pasteIgnored) {
            if (auto pasted = pasteboard_.string())
                insertText(*target, *pasted);
        }
        return true;
    case platform::keys::home:
        // The caret is at the end of one line: Shift+Home selects all there is.
        target->selectAll = flags.shift;
        return true;
    case platform::keys::end:
        target->selectAll = false;
        return true;
    case platform::keys::forwardDelete:
        // The caret is at the end: a selection is all there is to erase forward.
        if (target->selectAll)
            target->spec.value = ax::Value(QString());
        target->selectAll = false;
        return true;
    case platform::keys::returnKey:
        // Return without a handler does nothing; only Shift+Return adds a line break.
        if (flags.shift) {
            insertText(*target, QStringLiteral("\n"));
        } else if (target->onReturn) {
            auto onReturn = target->onReturn;
            onReturn();
        }
        return true;
    default:
        if (!text.isEmpty())
            insertText(*target, text);
        return true;
    }
}

} // namespace larkspan::sim
