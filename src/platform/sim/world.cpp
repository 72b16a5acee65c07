/*
 * Keeps the processes, their element trees and the window stack as records in memory and changes
 * them under one recursive lock. Public methods take it through Access, directly or by way of
 * another method, so they may call each other; the private find, findProcess and markDead rely on
 * the caller holding it. Elements and processes that go are flagged, not erased, so an old id
 * still resolves. Work for the clock is queued under the lock by after() and chargeTimeout() and
 * handed over when the outermost Access ends.
 */
#include "platform/sim/world.h"

#include "platform/files.h"

#include <algorithm>
#include <QDir>
#include <QFileInfo>

namespace larkspan::sim {

// Takes a const World so that const readers can lock too; the cast lets the destructor empty the
// queue. depth_ counts nested holders and is touched only with the mutex held.
World::Access::Access(const World& world)
    : world_(const_cast<World&>(world))
{
    world_.mutex_.lock();
    ++world_.depth_;
}

World::Access::~Access()
{
    std::vector<std::pair<double, std::function<void()>>> pending;
    double wait = 0;
    // An inner holder leaves the queue alone. The outermost one moves it into locals first,
    // because once the mutex is unlocked another thread may fill pending_ again.
    if (--world_.depth_ == 0) {
        pending.swap(world_.pending_);
        wait = std::exchange(world_.pendingWait_, 0.0);
    }
    World& world = world_;
    world.mutex_.unlock();
    // Each change takes the lock anew when the clock runs it, so what it queues in turn is handed
    // over when that run ends. The world is captured by reference and has to outlive the scheduled
    // changes.
    for (auto& [delay, change] : pending) {
        world.clock_->schedule(delay, [&world, change = std::move(change)] {
            Access access(world);
            change();
        });
    }
    if (wait > 0)
        world.clock_->sleepFor(wait);
}

World::World(std::shared_ptr<ManualClock> clock)
    : clock_(std::move(clock))
{
}

// --- processes

Process* World::findProcess(ProcessId pid)
{
    // Processes that have quit stay in the list but are passed over here. The pointer leads into a
    // vector, so it must not be used after addProcess() has appended to it.
    for (auto& p : processes_) {
        if (p.pid == pid && p.running)
            return &p;
    }
    return nullptr;
}

const Process* World::findProcess(ProcessId pid) const
{
    return const_cast<World*>(this)->findProcess(pid);
}

ProcessId World::addProcess(const QString& bundleId)
{
    Access access(*this);
    Process p;
    p.pid = nextPid_++;
    p.bundleId = bundleId;
    Node app;
    app.id = nextId_++;
    app.pid = p.pid;
    app.spec.role = QStringLiteral("AXApplication");
    nodes_[app.id] = app;
    p.application = app.id;
    processes_.push_back(p);
    if (!front_)
        front_ = p.pid;
    return p.pid;
}

std::optional<Process> World::process(ProcessId pid) const
{
    Access access(*this);
    const Process* p = findProcess(pid);
    return p ? std::optional(*p) : std::nullopt;
}

QList<Process> World::runningProcesses() const
{
    Access access(*this);
    QList<Process> list;
    for (const auto& p : processes_) {
        if (p.running)
            list.append(p);
    }
    return list;
}

void World::updateProcess(ProcessId pid, const std::function<void(Process&)>& change)
{
    Access access(*this);
    if (Process* p = findProcess(pid))
        change(*p);
}

std::optional<ProcessId> World::frontProcess() const
{
    Access access(*this);
    if (front_ && findProcess(*front_))
        return front_;
    return std::nullopt;
}

bool World::activate(ProcessId pid)
{
    Access access(*this);
    if (!findProcess(pid))
        return false;
    front_ = pid;
    // Its windows come above every other application's, keeping their own order.
    std::stable_partition(stack_.begin(), stack_.end(), [&](NodeId w) { return nodes_[w].pid == pid; });
    return true;
}

bool World::requestQuit(ProcessId pid)
{
    Access access(*this);
    Process* p = findProcess(pid);
    if (!p)
        return false;
    p->quitRequested = true;
    // With a delay of 0, the default, after() quits the process before this call returns; with
    // none only the request is recorded. The result is true in both cases.
    if (p->quitDelay)
        after(*p->quitDelay, [this, pid] { quit(pid); });
    return true;
}

void World::quit(ProcessId pid)
{
    Access access(*this);
    Process* p = findProcess(pid);
    if (!p)
        return;
    p->running = false;
    markDead(p->application);
    // No other process moves up: frontProcess() answers none until activate() or addProcess()
    // picks one.
    if (front_ == pid)
        front_.reset();
}

void World::install(const QString& bundleId, const QString& location)
{
    Access access(*this);
    installed_.insert(bundleId, location);
}

std::optional<QString> World::installedLocation(const QString& bundleId) const
{
    Access access(*this);
    auto it = installed_.constFind(bundleId);
    return it == installed_.cend() ? std::nullopt : std::optional(*it);
}

bool World::launch(const QString& location)
{
    Access access(*this);
    // Looks the bundle identifier up by location, the reverse of how the hash is keyed; an unknown
    // location gives an empty string. Each successful launch adds a new process, even when one
    // with the same identifier is running.
    const QString bundleId = installed_.key(location);
    if (bundleId.isEmpty())
        return false;
    launched_.append(bundleId);
    addProcess(bundleId);
    return true;
}

QStringList World::launched() const
{
    Access access(*this);
    return launched_;
}

void World::recordOpenedUrl(const QString& url)
{
    Access access(*this);
    openedUrls_.append(url);
}

QStringList World::openedUrls() const
{
    Access access(*this);
    return openedUrls_;
}

void World::recordRevealedPath(const QString& path)
{
    Access access(*this);
    revealedPaths_.append(path);
}

QStringList World::revealedPaths() const
{
    Access access(*this);
    return revealedPaths_;
}

// --- elements

Node* World::find(NodeId id)
{
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : &it->second;
}

const Node* World::find(NodeId id) const
{
    return const_cast<World*>(this)->find(id);
}

NodeId World::menuBar(ProcessId pid)
{
    Access access(*this);
    Process* p = findProcess(pid);
    if (!p)
        return 0;
    if (!p->menuBar) {
        p->menuBar = add(p->application, NodeSpec::of(QStringLiteral("AXMenuBar")));
    }
    return p->menuBar;
}

NodeId World::addWindow(ProcessId pid, const NodeSpec& spec)
{
    Access access(*this);
    Process* p = findProcess(pid);
    if (!p)
        return 0;
    NodeSpec windowSpec = spec;
    if (windowSpec.role.isEmpty())
        windowSpec.role = QStringLiteral("AXWindow");
    const NodeId id = add(p->application, windowSpec);
    nodes_[id].isWindow = true;
    // The new window lies above those of every process, yet front_ stays as it is: opening a
    // window does not activate its application.
    stack_.insert(stack_.begin(), id);
    return id;
}

NodeId World::add(NodeId parent, const NodeSpec& spec)
{
    Access access(*this);
    Node* up = find(parent);
    // 0 means no element was made: ids start at 100, so 0 is never handed out.
    if (!up || !up->alive)
        return 0;
    Node n;
    n.id = nextId_++;
    n.pid = up->pid;
    n.parent = parent;
    n.spec = spec;
    if (!spec.tag.isEmpty())
        n.faults = tagFaults_.value(spec.tag);
    up->children.push_back(n.id);
    nodes_[n.id] = n;
    return n.id;
}

void World::markDead(NodeId id)
{
    Node* n = find(id);
    if (!n || !n->alive)
        return;
    n->alive = false;
    for (NodeId child : n->children)
        markDead(child);
    // Windows leave the stack as they die. Their records stay in nodes_, so windowsOf() and
    // hitTest() can use what find() returns for a stacked id without a null check.
    if (n->isWindow)
        stack_.erase(std::remove(stack_.begin(), stack_.end(), id), stack_.end());
    // A button held down on an element that goes is forgotten, so the release cannot complete a
    // click.
    if (mouseDown_ == id)
        mouseDown_.reset();
}

void World::remove(NodeId id)
{
    Access access(*this);
    Node* n = find(id);
    if (!n)
        return;
    if (Node* up = find(n->parent))
        up->children.erase(std::remove(up->children.begin(), up->children.end(), id), up->children.end());
    markDead(id);
}

void World::closeWindow(NodeId window)
{
    remove(window);
}

bool World::isAlive(NodeId id) const
{
    Access access(*this);
    const Node* n = find(id);
    return n && n->alive;
}

std::optional<Node> World::node(NodeId id) const
{
    Access access(*this);
    const Node* n = find(id);
    return n ? std::optional(*n) : std::nullopt;
}

void World::update(NodeId id, const std::function<void(Node&)>& change)
{
    Access access(*this);
    if (Node* n = find(id))
        change(*n);
}

std::optional<NodeId> World::byTag(const QString& tag) const
{
    Access access(*this);
    // The map runs in id order and ids only grow, so of several live elements with one tag the
    // oldest is found.
    for (const auto& [id, n] : nodes_) {
        if (n.alive && n.spec.tag == tag)
            return id;
    }
    return std::nullopt;
}

void World::setFaults(const QString& tag, const Faults& faults)
{
    Access access(*this);
    tagFaults_.insert(tag, faults);
    for (auto& [id, n] : nodes_) {
        if (n.spec.tag == tag)
            n.faults = faults;
    }
}

Faults World::faultsFor(const QString& tag) const
{
    Access access(*this);
    return tagFaults_.value(tag);
}

QStringList World::tags() const
{
    Access access(*this);
    QStringList list;
    for (const auto& [id, n] : nodes_) {
        if (n.alive && !n.spec.tag.isEmpty())
            list.append(n.spec.tag);
    }
    return list;
}

std::vector<NodeId> World::children(NodeId id) const
{
    Access access(*this);
    std::vector<NodeId> list;
    const Node* n = find(id);
    if (!n || !n->alive)
        return list;
    const Process* p = findProcess(n->pid);
    for (NodeId c : n->children) {
        const Node* child = find(c);
        if (!child || !child->alive)
            continue;
        // Skipping the element hides all below it from a walk down the tree. Only this listing is
        // affected: hitIn() reads the child list itself, so hidden web content can still be
        // clicked.
        if (child->spec.webContent && !(p && p->manualAccessibility))
            continue;
        list.push_back(c);
    }
    return list;
}

std::vector<NodeId> World::windowsOf(ProcessId pid) const
{
    Access access(*this);
    std::vector<NodeId> list;
    for (NodeId w : stack_) {
        if (find(w)->pid == pid)
            list.push_back(w);
    }
    return list;
}

std::vector<NodeId> World::windowStack() const
{
    Access access(*this);
    return stack_;
}

void World::raise(NodeId window)
{
    Access access(*this);
    auto it = std::find(stack_.begin(), stack_.end(), window);
    if (it == stack_.end())
        return;
    stack_.erase(it);
    stack_.insert(stack_.begin(), window);
}

void World::setValue(NodeId id, const ax::Value& value)
{
    update(id, [&](Node& n) {
        n.spec.value = value;
        n.selection.reset();
    });
}

void World::setTitle(NodeId id, const QString& title)
{
    update(id, [&](Node& n) { n.spec.title = title; });
}

void World::setFocus(NodeId id)
{
    Access access(*this);
    const Node* n = find(id);
    if (!n || !n->alive)
        return;
    // Each process remembers its own focus, so one in the background can be given it without
    // coming forward; postKey() uses that of the front process.
    if (Process* p = findProcess(n->pid))
        p->focused = id;
}

std::optional<QRectF> World::frame(NodeId id) const
{
    Access access(*this);
    const Node* n = find(id);
    if (!n || !n->spec.frame)
        return std::nullopt;
    return n->spec.frame;
}

// --- time

void World::after(double delay, std::function<void()> change)
{
    Access access(*this);
    if (delay < 0)
        return;
    // A delay of 0 runs at once, inside the caller's hold and before this returns. A delay of 1.5
    // is queued and reaches the clock when the outermost Access ends, which is the end of this
    // call when nobody further out holds the lock.
    if (delay == 0) {
        change();
        return;
    }
    pending_.emplace_back(delay, std::move(change));
}

void World::chargeTimeout(double seconds)
{
    Access access(*this);
    // Charges add up over one hold: two reads of 6 seconds each make one sleep of 12 at its end. A
    // negative amount counts as 0.
    pendingWait_ += std::max(0.0, seconds);
}

void World::keep(std::shared_ptr<void> owned)
{
    Access access(*this);
    owned_.push_back(std::move(owned));
}

// --- trust and the window server

bool World::trusted() const
{
    Access access(*this);
    return trusted_;
}

void World::setTrusted(bool trusted)
{
    Access access(*this);
    trusted_ = trusted;
}

int World::trustPrompts() const
{
    Access access(*this);
    return trustPrompts_;
}

void World::countTrustPrompt()
{
    Access access(*this);
    ++trustPrompts_;
}

bool World::windowListReadable() const
{
    Access access(*this);
    return windowListReadable_;
}

void World::setWindowListReadable(bool readable)
{
    Access access(*this);
    windowListReadable_ = readable;
}

double World::systemTimeout() const
{
    Access access(*this);
    return systemTimeout_;
}

void World::setSystemTimeout(double seconds)
{
    Access access(*this);
    systemTimeout_ = seconds;
}

// --- transcript

void World::setTranscriptFile(const QString& path)
{
    Access access(*this);
    transcriptFile_ = path;
}

void World::appendTranscript(const QString& line)
{
    Access access(*this);
    // One message, one line, whatever line breaks it carried.
    QString flat = line;
    // The pair is replaced first so that it counts as one break; after the single replacements
    // below, a CR LF would have turned into two.
    flat.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    flat.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    flat.replace(QLatin1Char('\r'), QStringLiteral("\\n"));
    // The list keeps the message as it came; only the file gets the flattened form.
    transcript_.append(line);
    if (!transcriptFile_.isEmpty()) {
        QDir().mkpath(QFileInfo(transcriptFile_).absolutePath());
        files::appendLine(transcriptFile_, flat.toUtf8() + '\n');
    }
}

QStringList World::transcript() const
{
    Access access(*this);
    return transcript_;
}

} // namespace larkspan::sim
