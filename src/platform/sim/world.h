#pragma once

// The simulated desktop's state: processes, their element trees and windows, the window stack,
// focus, the pasteboard and the virtual clock. Everything the simulated applications do happens
// here, under one lock; the accessibility backend, the workspace, the window list and the event
// poster (sim_desktop.h) are views onto it.

#include "platform/ax.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/pasteboard_memory.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <QHash>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace larkspan::sim {

using NodeId = quint64;
using ax::ProcessId;

// Misbehaviour injected into one element.
struct Faults {
    // Reads of these attributes (every attribute when `everyRead`) do not answer: after the
    // messaging time-out has passed they report cannotComplete.
    QSet<QString> timeoutAttributes;
    bool everyReadTimesOut = false;
    // AXPress reports this error and does nothing.
    std::optional<ax::Error> pressError;
    // AXPress reports success and does nothing.
    bool pressIgnored = false;
    // Setting AXValue: ignored (success, nothing changes), altered (success, a different text
    // lands), or refused with an error.
    enum class ValueSet { normal, ignored, altered, refused };
    ValueSet valueSet = ValueSet::normal;
    // Cmd-V into this text element does nothing.
    bool pasteIgnored = false;
    // The element has no AXSize (so it cannot be clicked by its centre).
    bool noSize = false;
};

// What a builder says about a new element.
struct NodeSpec {
    QString role;
    QString title;
    QString description;
    ax::Value value; // none, a string, a number or a boolean
    std::optional<QRectF> frame;
    QString tag; // a name tests and scenario files find the element by
    bool valueSettable = false;
    // Web content a browser publishes only once AXManualAccessibility is set on it.
    bool webContent = false;

    static NodeSpec of(const QString& role)
    {
        NodeSpec spec;
        spec.role = role;
        return spec;
    }
    NodeSpec withRole(const QString& r) const
    {
        return with([&](NodeSpec& s) { s.role = r; });
    }
    NodeSpec withTitle(const QString& t) const
    {
        return with([&](NodeSpec& s) { s.title = t; });
    }
    NodeSpec withDescription(const QString& d) const
    {
        return with([&](NodeSpec& s) { s.description = d; });
    }
    NodeSpec withValue(const ax::Value& v) const
    {
        return with([&](NodeSpec& s) { s.value = v; });
    }
    NodeSpec withFrame(const QRectF& f) const
    {
        return with([&](NodeSpec& s) { s.frame = f; });
    }
    NodeSpec withTag(const QString& t) const
    {
        return with([&](NodeSpec& s) { s.tag = t; });
    }
    NodeSpec settable() const
    {
        return with([](NodeSpec& s) { s.valueSettable = true; });
    }
    NodeSpec asWebContent() const
    {
        return with([](NodeSpec& s) { s.webContent = true; });
    }

private:
    template <typename F> NodeSpec with(F change) const
    {
        NodeSpec copy = *this;
        change(copy);
        return copy;
    }
};

struct Node {
    NodeId id = 0;
    ProcessId pid = 0;
    NodeId parent = 0;
    NodeSpec spec;
    std::vector<NodeId> children;
    bool alive = true;
    Faults faults;
    // What pressing it (AXPress) or clicking it does.
    std::function<void()> action;
    // What Return does while it has the keyboard focus (a text element).
    std::function<void()> onReturn;
    // What happens after its AXValue was set through accessibility.
    std::function<void()> onValueSet;
    bool selectAll = false; // Cmd-A was pressed in it, and nothing typed since
    // While someone listens: each text typed or pasted into it, in order.
    std::shared_ptr<QStringList> typed;
    double messagingTimeout = 0; // 0: the process's or the system-wide value
    // Windows only.
    bool isWindow = false;
    bool onScreen = true;
    bool dismissOnEscape = false;
    std::optional<QRectF> screenFrame; // what the window server reports, when it differs
};

struct Process {
    ProcessId pid = 0;
    QString bundleId;
    NodeId application = 0;
    NodeId menuBar = 0;
    NodeId focused = 0;
    bool running = true;
    bool manualAccessibility = false;
    bool hung = false; // every read of its elements times out
    // Seconds from a quit request until it quits; none: it never does.
    std::optional<double> quitDelay = 0.0;
    bool quitRequested = false;
    std::function<void()> onEscape;
};

class World {
public:
    explicit World(std::shared_ptr<ManualClock> clock);

    ManualClock& clock() { return *clock_; }
    platform::MemoryPasteboard& pasteboard() { return pasteboard_; }

    // --- processes
    ProcessId addProcess(const QString& bundleId);
    std::optional<Process> process(ProcessId pid) const;
    QList<Process> runningProcesses() const;
    void updateProcess(ProcessId pid, const std::function<void(Process&)>& change);
    std::optional<ProcessId> frontProcess() const;
    bool activate(ProcessId pid);
    bool requestQuit(ProcessId pid);
    void quit(ProcessId pid);
    // Installed applications by bundle identifier, and what was launched or opened.
    void install(const QString& bundleId, const QString& location);
    std::optional<QString> installedLocation(const QString& bundleId) const;
    bool launch(const QString& location);
    QStringList launched() const;
    void recordOpenedUrl(const QString& url);
    QStringList openedUrls() const;
    void recordRevealedPath(const QString& path);
    QStringList revealedPaths() const;

    // --- elements
    NodeId menuBar(ProcessId pid); // made on first use
    NodeId addWindow(ProcessId pid, const NodeSpec& spec);
    NodeId add(NodeId parent, const NodeSpec& spec);
    void remove(NodeId id); // the element and everything below it are gone
    void closeWindow(NodeId window);
    bool isAlive(NodeId id) const;
    std::optional<Node> node(NodeId id) const;
    void update(NodeId id, const std::function<void(Node&)>& change);
    std::optional<NodeId> byTag(const QString& tag) const;
    // Gives every element with this tag these faults, now and whenever one is made later (a chat
    // box that exists only once the chat opens).
    void setFaults(const QString& tag, const Faults& faults);
    Faults faultsFor(const QString& tag) const;
    QStringList tags() const;
    std::vector<NodeId> children(NodeId id) const; // as accessibility lists them
    std::vector<NodeId> windowsOf(ProcessId pid) const; // front to back
    std::vector<NodeId> windowStack() const; // every process's windows, front to back
    void raise(NodeId window);
    void setValue(NodeId id, const ax::Value& value);
    void setTitle(NodeId id, const QString& title);
    void setFocus(NodeId id);
    std::optional<QRectF> frame(NodeId id) const;

    // --- time: runs `change` after `delay` seconds of virtual time; a negative delay never.
    void after(double delay, std::function<void()> change);
    // A read that timed out costs the caller this much waiting.
    void chargeTimeout(double seconds);

    // --- input
    std::optional<NodeId> hitTest(QPointF point) const;
    bool postMouse(platform::MouseEvent type, QPointF point);
    bool postKey(quint16 key, bool down, platform::KeyFlags flags, const QString& text);
    // Every click that landed, by element, in order.
    std::vector<NodeId> clicks() const;
    // Every key event posted, with the virtual time it came at, in order.
    struct PostedKey {
        double at = 0;
        quint16 key = 0;
        bool down = false;
        platform::KeyFlags flags;
    };
    std::vector<PostedKey> postedKeys() const;
    // Whether a modifier a program presses is the keyboard's own, meeting the person's keys (as
    // through a Wayland desktop's portal); off by default.
    void setModifiersShared(bool shared) { modifiersShared_ = shared; }
    bool modifiersShared() const { return modifiersShared_; }
    // Whether a program presses a button through the accessibility bus, with no pointer and no
    // keyboard (as on a Wayland desktop); off by default: it clicks.
    void setPressesByAction(bool byAction) { pressesByAction_ = byAction; }
    bool pressesByAction() const { return pressesByAction_; }
    // Another program holds the keyboard between these two moments of virtual time (a password
    // prompt, a menu): keys made meanwhile would reach it, so the event poster makes none.
    void holdKeyboardElsewhere(double from, double until)
    {
        keyboardHeldFrom_ = from;
        keyboardHeldUntil_ = until;
    }
    // When the keyboard is held elsewhere at `at`: the moment it is let go; otherwise none.
    std::optional<double> keyboardHeldElsewhereUntil(double at) const
    {
        if (at >= keyboardHeldFrom_ && at < keyboardHeldUntil_)
            return keyboardHeldUntil_;
        return std::nullopt;
    }

    // Keeps a simulated application's own state alive as long as the world.
    void keep(std::shared_ptr<void> owned);

    // --- trust and the window server
    bool trusted() const;
    void setTrusted(bool trusted);
    // How often the application asked for the permission with the desktop's prompt.
    int trustPrompts() const;
    void countTrustPrompt();
    bool windowListReadable() const;
    void setWindowListReadable(bool readable);
    double systemTimeout() const;
    void setSystemTimeout(double seconds);

    // --- the transcript: every posted message, also appended to a file when named, one line each
    // (line breaks inside a message written as a backslash and "n").
    void setTranscriptFile(const QString& path);
    void appendTranscript(const QString& line);
    QStringList transcript() const;

    // Holds the lock; changes scheduled and time charged meanwhile reach the clock only once the
    // outermost holder lets go, so the clock's lock is never taken while this one is held.
    class Access {
    public:
        explicit Access(const World& world);
        ~Access();
        Access(const Access&) = delete;
        Access& operator=(const Access&) = delete;

    private:
        World& world_;
    };

private:
    friend class Access;
    Node* find(NodeId id);
    const Node* find(NodeId id) const;
    Process* findProcess(ProcessId pid);
    const Process* findProcess(ProcessId pid) const;
    void markDead(NodeId id);
    void click(NodeId id);
    void insertText(Node& node, const QString& text);
    std::optional<NodeId> hitIn(NodeId id, QPointF point) const;

    std::shared_ptr<ManualClock> clock_;
    platform::MemoryPasteboard pasteboard_;
    mutable std::recursive_mutex mutex_;
    int depth_ = 0;
    std::vector<std::pair<double, std::function<void()>>> pending_;
    double pendingWait_ = 0;

    std::map<NodeId, Node> nodes_;
    std::vector<Process> processes_; // the workspace's order
    std::vector<NodeId> stack_; // windows, front first
    std::optional<ProcessId> front_;
    NodeId nextId_ = 100;
    ProcessId nextPid_ = 501;
    QHash<QString, QString> installed_;
    QStringList launched_;
    QStringList openedUrls_;
    QStringList revealedPaths_;
    std::optional<NodeId> mouseDown_;
    std::vector<NodeId> clicks_;
    std::vector<PostedKey> postedKeys_;
    bool modifiersShared_ = false;
    bool pressesByAction_ = false;
    double keyboardHeldFrom_ = 0;
    double keyboardHeldUntil_ = 0;
    bool trusted_ = true;
    int trustPrompts_ = 0;
    bool windowListReadable_ = true;
    double systemTimeout_ = 6.0;
    std::vector<std::shared_ptr<void>> owned_;
    QHash<QString, Faults> tagFaults_;
    QString transcriptFile_;
    QStringList transcript_;
};

} // namespace larkspan::sim
