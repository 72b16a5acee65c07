/*
 * Puts the desktop interfaces in front of one shared World: reads, clicks, keys and launches are
 * turned into calls on it, and the adapters keep no desktop state of their own. An accessibility
 * read, write or action first resolves its element and process through reach, then applies the
 * faults set on them, and only then answers from the world or changes it. SimDesktop builds the
 * clock, the world on that clock and the adapters on that world, then hands the adapters out
 * through its accessors.
 */
#include "platform/sim/sim_desktop.h"

#include <algorithm>

namespace larkspan::sim {

namespace {

// Reserved for the system-wide element. setMessagingTimeout and, for a trusted caller,
// copyAttributeValue test for it before they look for a node, so a node with this number could not
// be read.
constexpr quint64 systemWideId = 1;

// What the world's element records of the texts typed into it, while the watch lives.
class SimTypingWatch : public ax::TypingWatch {
public:
    SimTypingWatch(std::shared_ptr<World> world, NodeId id, std::shared_ptr<QStringList> typed)
        : world_(std::move(world))
        , id_(id)
        , typed_(std::move(typed))
    {
    }
    ~SimTypingWatch() override
    {
        if (world_->isAlive(id_))
            world_->update(id_, [&](Node& n) {
                // A newer watch on the same element has put its own list in this place. Without
                // the comparison, the end of the older watch would cut the newer one off.
                if (n.typed == typed_)
                    n.typed.reset();
            });
    }
    QStringList insertions() override
    {
        World::Access access(*world_);
        return *typed_;
    }

private:
    std::shared_ptr<World> world_;
    NodeId id_;
    std::shared_ptr<QStringList> typed_;
};

// Accessibility over the world. Every read answers what the simulated application shows at this
// moment; faults make it answer the way a misbehaving application would.
class SimAccessibility : public ax::Backend {
public:
    explicit SimAccessibility(std::shared_ptr<World> world)
        : world_(std::move(world))
    {
    }

    bool isProcessTrusted() override { return world_->trusted(); }
    void promptForTrust() override { world_->countTrustPrompt(); }
    ax::Element systemWide() override { return makeElement(systemWideId); }

    ax::Element application(ProcessId pid) override
    {
        const auto p = world_->process(pid);
        // Like the real call, an element is made for any process identifier; reads on it fail
        // when no such application runs.
        return makeElement(p ? p->application : 0);
    }

    ax::Error setMessagingTimeout(quint64 id, double seconds) override
    {
        // Checked before the element, so a negative time is an illegal argument even for a dead
        // one. Zero is accepted, and on an element it means that reads go by the system-wide
        // time-out.
        if (seconds < 0)
            return ax::Error::illegalArgument;
        if (id == systemWideId) {
            world_->setSystemTimeout(seconds);
            return ax::Error::success;
        }
        if (!world_->isAlive(id))
            return ax::Error::invalidElement;
        world_->update(id, [&](Node& n) { n.messagingTimeout = seconds; });
        return ax::Error::success;
    }

    ax::Reading copyAttributeValue(quint64 id, const QString& attribute) override
    {
        World::Access access(*world_);
        // Without trust this test is passed over, so that reach can answer apiDisabled as it does
        // for other elements. With trust, the system-wide element has no attribute to read.
        if (world_->trusted() && id == systemWideId)
            return { ax::Error::attributeUnsupported, {} };
        const Target t = reach(id);
        if (t.error != ax::Error::success)
            return { t.error, {} };
        const Node& n = *t.node;
        // Tested before the attribute name is looked up, so even an unsupported attribute times
        // out here. The element's own time-out counts when it is above zero: with 0 on the element
        // and 1.5 for the system, 1.5 seconds are charged.
        if (t.process->hung || n.faults.everyReadTimesOut || n.faults.timeoutAttributes.contains(attribute))
            return { timedOut(n.messagingTimeout > 0 ? n.messagingTimeout : world_->systemTimeout()), {} };
        return read(n, *t.process, attribute);
    }

    std::unique_ptr<ax::TypingWatch> watchTyping(quint64 id) override
    {
        if (!world_->isAlive(id))
            return nullptr;
        // The node and the watch own this list together, so what is added through the node shows
        // up in insertions. A second watch replaces the node's list, and the first watch then
        // keeps what it had gathered so far.
        auto typed = std::make_shared<QStringList>();
        world_->update(id, [&](Node& n) { n.typed = typed; });
        return std::make_unique<SimTypingWatch>(world_, id, std::move(typed));
    }

    ax::Error setAttributeValue(quint64 id, const QString& attribute, const ax::Value& value) override
    {
        World::Access access(*world_);
        const Target t = reach(id);
        if (t.error != ax::Error::success)
            return t.error;
        if (t.process->hung)
            return timedOut(world_->systemTimeout());
        const auto& n = t.node;
        const auto& p = t.process;
        // Accepted on the application element only; on any other element the name falls through to
        // attributeUnsupported.
        if (attribute == QLatin1String("AXManualAccessibility") && n->id == p->application) {
            const auto on = value.boolean();
            if (!on)
                return ax::Error::illegalArgument;
            world_->updateProcess(p->pid, [&](Process& proc) { proc.manualAccessibility = *on; });
            return ax::Error::success;
        }
        if (attribute == QLatin1String("AXFocused")) {
            // Only true moves the focus. False, or a value that is no boolean, reports success and
            // leaves the focus where it was.
            if (value.boolean().value_or(false))
                world_->setFocus(id);
            return ax::Error::success;
        }
        if (attribute != QLatin1String("AXValue") || !n->spec.valueSettable)
            return ax::Error::attributeUnsupported;
        // Refused and ignored both leave the field, its selection and its callback untouched.
        // Refused tells the caller so, while ignored reports success, which shows only when the
        // value is read back.
        switch (n->faults.valueSet) {
        case Faults::ValueSet::refused:
            return ax::Error::cannotComplete;
        case Faults::ValueSet::ignored:
            return ax::Error::success;
        case Faults::ValueSet::altered: {
            // The field keeps a different text than it was given: here, one character short.
            QString text = value.string().value_or(QString());
            // "abc" is stored as "ab". An empty text stays empty, and a value that is not text is
            // treated as an empty one.
            text.chop(1);
            world_->setValue(id, ax::Value(text));
            break;
        }
        case Faults::ValueSet::normal:
            world_->setValue(id, value);
            break;
        }
        world_->update(id, [](Node& node) { node.selectAll = false; });
        // Runs last, after the value is stored and the select-all mark is cleared, so the callback
        // finds the world already changed.
        if (n->onValueSet)
            n->onValueSet();
        return ax::Error::success;
    }

    ax::Error performAction(quint64 id, const QString& action) override
    {
        World::Access access(*world_);
        const Target t = reach(id);
        if (t.error != ax::Error::success)
            return t.error;
        if (t.process->hung)
            return timedOut(world_->systemTimeout());
        const auto& n = t.node;
        if (action == QLatin1String("AXRaise")) {
            if (!n->isWindow)
                return ax::Error::actionUnsupported;
            world_->raise(id);
            return ax::Error::success;
        }
        if (action != QLatin1String("AXPress"))
            return ax::Error::actionUnsupported;
        // Comes before the check for an action, so an element with nothing to press still reports
        // the error set for it.
        if (n->faults.pressError)
            return *n->faults.pressError;
        if (!n->action)
            return ax::Error::actionUnsupported;
        // An ignored press still needs an action on the element, and looks like success to the
        // caller. The action belongs to the copy made by reach, so it may change or remove its own
        // element while it runs.
        if (!n->faults.pressIgnored)
            n->action();
        return ax::Error::success;
    }

private:
    // The live element and its process, or the error a call on it meets first.
    struct Target {
        ax::Error error = ax::Error::success;
        // Set together with process, and only when error is success. Both are copies, so changes
        // made to the world later in the same call do not appear in them.
        std::optional<Node> node;
        std::optional<Process> process;
    };

    // The order decides which error wins: a caller without trust gets apiDisabled even for a dead
    // element, and an element whose process is gone counts as invalid.
    Target reach(quint64 id) const
    {
        if (!world_->trusted())
            return { ax::Error::apiDisabled, {}, {} };
        auto n = world_->node(id);
        if (!n || !n->alive)
            return { ax::Error::invalidElement, {}, {} };
        auto p = world_->process(n->pid);
        if (!p)
            return { ax::Error::invalidElement, {}, {} };
        return { ax::Error::success, std::move(n), std::move(p) };
    }

    // A hung or slow application answers only when the caller's time-out has passed.
    ax::Error timedOut(double seconds) const
    {
        world_->chargeTimeout(seconds);
        return ax::Error::cannotComplete;
    }

    std::vector<ax::Value> elements(const std::vector<NodeId>& ids)
    {
        std::vector<ax::Value> list;
        for (NodeId id : ids)
            list.emplace_back(makeElement(id));
        return list;
    }

    // Expects copies from reach, with the time-out faults already handled. noValue means the
    // attribute is known but has nothing to give, such as AXParent when the parent is 0;
    // attributeUnsupported means this element does not have it.
    ax::Reading read(const Node& n, const Process& p, const QString& attribute)
    {
        auto answer = [](ax::Value v) { return ax::Reading { ax::Error::success, std::move(v) }; };
        const ax::Reading none { ax::Error::noValue, {} };
        if (attribute == QLatin1String("AXRole"))
            return answer(n.spec.role);
        if (attribute == QLatin1String("AXTitle"))
            return answer(n.spec.title);
        if (attribute == QLatin1String("AXDescription"))
            return answer(n.spec.description);
        if (attribute == QLatin1String("AXValue"))
            return n.spec.value.isNone() ? none : answer(n.spec.value);
        if (attribute == QLatin1String("AXChildren"))
            return answer(elements(world_->children(n.id)));
        if (attribute == QLatin1String("AXParent"))
            return n.parent ? answer(makeElement(n.parent)) : none;
        if (attribute == QLatin1String("AXFocused"))
            return answer(p.focused == n.id);
        if (attribute == QLatin1String("AXPosition"))
            return n.spec.frame ? answer(n.spec.frame->topLeft()) : none;
        if (attribute == QLatin1String("AXSize")) {
            // Only the size is withheld; AXPosition still answers from the same frame.
            if (n.faults.noSize)
                return { ax::Error::attributeUnsupported, {} };
            return n.spec.frame ? answer(n.spec.frame->size()) : none;
        }
        if (n.id == p.application) {
            if (attribute == QLatin1String("AXWindows"))
                return answer(elements(world_->windowsOf(p.pid)));
            if (attribute == QLatin1String("AXMenuBar"))
                return p.menuBar ? answer(makeElement(p.menuBar)) : none;
            // The focused element may have died since it took the focus, so it is checked before
            // an element is made for it.
            if (attribute == QLatin1String("AXFocusedUIElement"))
                return p.focused && world_->isAlive(p.focused) ? answer(makeElement(p.focused)) : none;
            if (attribute == QLatin1String("AXManualAccessibility"))
                return answer(p.manualAccessibility);
        }
        return { ax::Error::attributeUnsupported, {} };
    }

    // Shared, because the backend is handed out as a shared pointer and may outlive the SimDesktop
    // that made it.
    std::shared_ptr<World> world_;
};

class SimWorkspace : public platform::Workspace {
public:
    explicit SimWorkspace(World& world)
        : world_(world)
    {
    }
    QList<platform::RunningApplication> runningApplications() override
    {
        QList<platform::RunningApplication> list;
        for (const auto& p : world_.runningProcesses())
            list.append({ p.pid, p.bundleId });
        return list;
    }
    std::optional<platform::RunningApplication> frontmostApplication() override
    {
        World::Access access(world_);
        const auto pid = world_.frontProcess();
        if (!pid)
            return std::nullopt;
        // The process is used without a check, so whatever frontProcess names must also be known
        // to process.
        return platform::RunningApplication { *pid, world_.process(*pid)->bundleId };
    }
    bool activate(ProcessId pid) override { return world_.activate(pid); }
    bool terminate(ProcessId pid) override { return world_.requestQuit(pid); }
    std::optional<QString> urlForApplication(const QString& bundleId) override
    {
        return world_.installedLocation(bundleId);
    }
    bool openApplication(const QString& location) override { return world_.launch(location); }
    bool openUrl(const QUrl& url) override
    {
        if (!url.isValid())
            return false;
        // Nothing is opened: the address is only recorded, and an invalid one leaves no record.
        world_.recordOpenedUrl(url.toString());
        return true;
    }
    bool reveal(const QString& path) override
    {
        if (path.isEmpty())
            return false;
        world_.recordRevealedPath(path);
        return true;
    }

private:
    World& world_;
};

class SimWindowList : public platform::WindowList {
public:
    explicit SimWindowList(World& world)
        : world_(world)
    {
    }
    std::optional<QList<platform::WindowInfo>> onScreenWindows() override
    {
        World::Access access(world_);
        // An unreadable list is none, which callers can tell from an empty list, the answer when
        // no window is on screen.
        if (!world_.windowListReadable())
            return std::nullopt;
        QList<platform::WindowInfo> list;
        for (NodeId w : world_.windowStack()) {
            const auto n = world_.node(w);
            if (!n->onScreen)
                continue;
            platform::WindowInfo info;
            info.ownerPid = n->pid;
            // The screen frame wins where there is one, so the bounds here can differ from
            // AXPosition and AXSize, which use the other frame. A window with neither is still
            // listed, without bounds.
            if (const auto f = n->screenFrame ? n->screenFrame : n->spec.frame) {
                info.bounds = { { QStringLiteral("X"), f->x() }, { QStringLiteral("Y"), f->y() },
                    { QStringLiteral("Width"), f->width() }, { QStringLiteral("Height"), f->height() } };
            }
            list.append(info);
        }
        return list;
    }

private:
    World& world_;
};

class SimEvents : public platform::EventPoster {
public:
    explicit SimEvents(World& world)
        : world_(world)
    {
    }
    bool postMouse(platform::MouseEvent type, QPointF point) override
    {
        return world_.postMouse(type, point);
    }
    // Only a key going down waits. A release is posted at once, so a key already down can come up
    // while the keyboard is held elsewhere.
    bool postKey(quint16 key, bool down, platform::KeyFlags flags, const QString& text) override
    {
        // As on the real desktop, no key is made while another program holds the keyboard.
        if (down && !waitForKeyboardFree(keyboardFreeWait))
            return false;
        return world_.postKey(key, down, flags, text);
    }
    bool waitForKeyboardFree(double timeoutSeconds) override
    {
        auto& clock = world_.clock();
        const auto until = world_.keyboardHeldElsewhereUntil(clock.now());
        if (!until)
            return true;
        const double wait = *until - clock.now();
        clock.sleepFor(std::min(wait, timeoutSeconds));
        // With the keyboard held until 10.25 and the clock at 10.0, a time-out of 0.5 sleeps 0.25
        // and answers true. Held until 12.0, it sleeps 0.5 and answers false. The end of the hold
        // is asked for once, before the sleep.
        return wait <= timeoutSeconds;
    }
    bool modifiersMeetPersonsKeys() const override { return world_.modifiersShared(); }
    bool pressesByAction() const override { return world_.pressesByAction(); }

private:
    static constexpr double keyboardFreeWait = 0.5;
    World& world_;
};

} // namespace

struct SimDesktop::Parts {
    // Only the accessibility backend shares ownership of the world; the other three keep plain
    // references, so the world must live as long as they are used.
    explicit Parts(const std::shared_ptr<World>& world)
        : accessibility(std::make_shared<SimAccessibility>(world))
        , workspace(*world)
        , windows(*world)
        , events(*world)
    {
    }
    std::shared_ptr<SimAccessibility> accessibility;
    SimWorkspace workspace;
    SimWindowList windows;
    SimEvents events;
};

// Each member is built from the one before it. Members are initialised in the order the class
// declares them, so the declarations must keep this order too.
SimDesktop::SimDesktop()
    : clock_(std::make_shared<ManualClock>())
    , world_(std::make_shared<World>(clock_))
    , parts_(std::make_unique<Parts>(world_))
{
}

// Defined here because Parts is a complete type only in this file, and destroying parts_ needs its
// full definition.
SimDesktop::~SimDesktop() = default;

std::shared_ptr<ax::Backend> SimDesktop::accessibility()
{
    return parts_->accessibility;
}
platform::Workspace& SimDesktop::workspace()
{
    return parts_->workspace;
}
platform::WindowList& SimDesktop::windowList()
{
    return parts_->windows;
}
platform::EventPoster& SimDesktop::events()
{
    return parts_->events;
}
platform::Pasteboard& SimDesktop::pasteboard()
{
    return world_->pasteboard();
}
Clock& SimDesktop::clock()
{
    return *clock_;
}

ax::Element SimDesktop::element(NodeId id)
{
    // The identifier is not checked here; a trusted call on a dead or unknown element gets
    // invalidElement from reach.
    return ax::Element(parts_->accessibility, id);
}

} // namespace larkspan::sim
