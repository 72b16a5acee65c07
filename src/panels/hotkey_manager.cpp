/*
 * Turns a request for hotkeys into one set of bindings, hands the set to the platform backend and
 * keeps an action for each id the backend reports as live or pending. rebuild() fills entries_ and
 * commits them; the outcomes go through apply(), and a later answer takes the same way through
 * settle(). Outcomes are matched to entries_ by position, so the order of entries_ must hold
 * between the commit and the answer. A press brings only an id, which is looked up in actions_ on
 * the main queue.
 */
#include "panels/hotkey_manager.h"

#include "engine/event_log.h"
#include "engine/host_action.h"
#include "platform/dispatch.h"

#include <algorithm>
#include <QPointer>

namespace larkspan {

namespace {

using Status = platform::HotkeyOutcome::Status;

QString itemDescription(const QuickItem& item)
{
    // A target that is no host action's raw value is taken as the text of a message and quoted
    // whole.
    if (const auto action = hostAction::fromRawValue(item.targetId()))
        return hostAction::displayName(*action);
    return QStringLiteral("Send the message “") + item.targetId() + QStringLiteral("”");
}

} // namespace

HotkeyManager::HotkeyManager(std::unique_ptr<platform::HotkeyBackend> backend, QObject* parent)
    : QObject(parent)
    , backend_(std::move(backend))
{
    connect(backend_.get(), &platform::HotkeyBackend::pressed, this, [this](quint32 id) { pressed(id); });
    connect(backend_.get(), &platform::HotkeyBackend::settled, this,
        [this](const QList<platform::HotkeyOutcome>& outcomes) { settle(outcomes); });
    // These lines only write the log: nothing is bound here, and the outcomes change in apply()
    // alone.
    connect(backend_.get(), &platform::HotkeyBackend::desktopServiceChanged, this, [](bool running) {
        if (running)
            eventLog::log(QStringLiteral("hotkey"), QStringLiteral("INFO"), 0,
                QStringLiteral("the desktop's shortcut service is back: binding the hotkeys again"));
        else
            eventLog::log(QStringLiteral("hotkey"), QStringLiteral("WARN"), 0,
                QStringLiteral("the desktop's shortcut service stopped: no hotkey works until it is back"));
    });
}

HotkeyManager::~HotkeyManager() = default;

HotkeyManager& HotkeyManager::shared()
{
    // Never destroyed: the grabs live as long as the process, and a QObject must not outlive
    // the application object in an exit handler.
    static HotkeyManager* instance = new HotkeyManager(platform::makeSystemHotkeyBackend());
    return *instance;
}

QString HotkeyManager::unavailableSentence()
{
    return QStringLiteral("This desktop offers no global hotkeys to Larkspan: in your desktop's keyboard "
                          "settings, bind larkspan larkspan://panel (Quick Panel), larkspan larkspan://ask "
                          "(ask bar) and larkspan larkspan://send/<message> (send a message).");
}

bool HotkeyManager::add(std::uint32_t keyCode, std::uint32_t carbonModifiers, std::function<void()> action)
{
    const std::uint32_t id = nextID_++;
    // Nothing is stored on a refusal, so refs_ and actions_ go on holding the same ids.
    if (!backend_->registerHotkey(id, keyCode, carbonModifiers))
        return false;
    refs_ << id;
    actions_.insert(id, std::move(action));
    return true;
}

void HotkeyManager::unregisterAll()
{
    for (std::uint32_t id : std::as_const(refs_))
        backend_->unregisterHotkey(id);
    refs_.clear();
    actions_.clear();
}

QList<std::uint32_t> HotkeyManager::refs() const
{
    return refs_;
}

std::optional<QString> HotkeyManager::liveCombination(const QString& name) const
{
    for (const Entry& e : entries_) {
        // An empty trigger means the desktop named no combination of its own, so the requested one
        // is shown.
        if (e.binding.name == name && e.outcome.status == Status::live)
            return e.outcome.trigger.isEmpty() ? e.display : e.outcome.trigger;
    }
    return std::nullopt;
}

bool HotkeyManager::answered() const
{
    // An empty set counts as answered, as after a rebuild without a display.
    return std::none_of(entries_.cbegin(), entries_.cend(),
        [](const Entry& e) { return e.outcome.status == Status::pending; });
}

std::optional<HotkeyManager::Entry> HotkeyManager::comboEntry(const QString& name, const QString& description,
    const QString& key, const QList<ShortcutModifier>& mods, const QString& suffix,
    std::function<void()> action) const
{
    if (key.isEmpty())
        return std::nullopt;
    // Only the first character is bound and displayed, while the label keeps the whole key: "Pq"
    // looks up the code of "P", binds "p" and is reported as "Pq" if refused.
    const QString first = key.left(1);
    const auto code = keyCodes::code(first);
    if (!code)
        return std::nullopt;
    Entry e;
    // The id 0 is a placeholder; rebuild() gives the real one just before the commit.
    e.binding = { 0, name, description, *code, shortcutModifier::carbonModifiers(mods), first.toLower() };
    e.display = comboDisplay(first, mods);
    e.label = comboDisplay(key, mods) + suffix;
    e.action = std::move(action);
    return e;
}

QStringList HotkeyManager::rebuild(const HotkeyRequest& request)
{
    // The old set goes before the display check, so a rebuild without a display still drops it.
    unregisterAll();
    entries_.clear();
    // Kept beyond this call because settle() calls it again when a later answer comes.
    settled_ = request.settled;
    // Without a display no key can be pressed: no grabs, and nothing to report as taken.
    if (!backend_->hasDisplay())
        return {};
    if (request.panelToggleEnabled) {
        if (auto e = comboEntry(panelName, QStringLiteral("Open the Quick Panel"), request.panelKey,
                request.panelMods, QStringLiteral(" (panel)"), request.panelToggle))
            entries_ << *e;
    }
    if (request.commandBar) {
        if (auto e = comboEntry(barName, QStringLiteral("Open the ask bar"), request.barKey, request.barMods,
                QStringLiteral(" (ask bar)"), request.commandBar))
            entries_ << *e;
    }
    for (const QuickItem& item : request.items) {
        if (!item.hasGlobal() || !keyCodes::code(item.globalKey))
            continue;
        // The action outlives the request and the loop, so it holds its own copies of the function
        // and the item.
        auto fire = request.fire;
        auto e = comboEntry(QStringLiteral("item:") + item.id, itemDescription(item), item.globalKey,
            item.globalModifiers, {}, [fire, item] {
                if (fire)
                    fire(item);
            });
        // Replaces the label comboEntry() built, so a refusal names the shortcut as the item
        // itself displays it.
        e->label = item.globalDisplay();
        entries_ << *e;
    }

    // Every combination of the set takes its id, refused or not.
    QList<platform::HotkeyBinding> set;
    for (Entry& e : entries_) {
        // With nextID_ at 5, three entries take 5, 6 and 7 and the next attempt takes 8, even if 6
        // is refused.
        e.binding.id = nextID_++;
        set << e.binding;
    }
    const QStringList refused = apply(backend_->commit(set));
    // This first report leaves out combinations that are still pending; they are not refused yet.
    if (settled_)
        settled_(refused, unavailable_);
    return refused;
}

QStringList HotkeyManager::apply(const QList<platform::HotkeyOutcome>& outcomes)
{
    // Each answer covers the whole set, so both are filled anew: a combination that was pending
    // and is now refused loses its action here.
    refs_.clear();
    actions_.clear();
    QStringList refused;
    // The former value decides two things below. If it was true and every outcome is pending, it
    // stays true and no second warning is logged; a single live or refused outcome, with none
    // unavailable, turns it false.
    const bool wasUnavailable = unavailable_;
    bool anyUnavailable = false;
    bool anyAnswered = false; // live or refused: the desktop does offer hotkeys
    // Stops at the shorter list; an entry without an outcome keeps its old one and gets no action.
    for (qsizetype i = 0; i < entries_.size() && i < outcomes.size(); ++i) {
        Entry& e = entries_[i];
        e.outcome = outcomes[i];
        switch (e.outcome.status) {
        case Status::live:
            anyAnswered = true;
            [[fallthrough]];
        case Status::pending:
            // A press can only come once the desktop bound it, so its action is kept meanwhile.
            refs_ << e.binding.id;
            actions_.insert(e.binding.id, e.action);
            break;
        case Status::refused:
            anyAnswered = true;
            refused << e.label;
            break;
        case Status::unavailable:
            anyUnavailable = true;
            break;
        }
    }
    // While the desktop has not answered, what it said last still holds.
    unavailable_ = anyUnavailable || (wasUnavailable && !anyAnswered);
    if (!refused.isEmpty()) {
        eventLog::log(QStringLiteral("hotkey"), QStringLiteral("WARN"), 0,
            QStringLiteral("already taken by another app: ") + refused.join(QStringLiteral(", ")));
    }
    if (unavailable_ && !wasUnavailable)
        eventLog::log(QStringLiteral("hotkey"), QStringLiteral("WARN"), 0, unavailableSentence());
    // Sent after the fields are updated, so a listener that asks liveCombination() or answered()
    // gets the new state. In rebuild() and settle() it comes before settled_ is called.
    Q_EMIT changed();
    return refused;
}

void HotkeyManager::settle(const QList<platform::HotkeyOutcome>& outcomes)
{
    // An answer of another length cannot be matched by position and is dropped.
    if (outcomes.size() != entries_.size())
        return;
    const QStringList refused = apply(outcomes);
    if (settled_)
        settled_(refused, unavailable_);
}

void HotkeyManager::pressed(std::uint32_t id)
{
    // The action is looked up when the press reaches the main queue, so a rebuild in between
    // leaves the press with nothing to run (ids are never reused).
    QPointer<HotkeyManager> self(this);
    dispatch::main().async([self, id] {
        if (!self)
            return;
        const auto it = self->actions_.constFind(id);
        // Besides an unknown id this catches an empty function, which would throw when called.
        if (it == self->actions_.cend() || !*it)
            return;
        // Runs a copy, because the action may itself call rebuild(), which clears actions_ and
        // would destroy the function while it runs.
        const std::function<void()> action = *it;
        action();
    });
}

} // namespace larkspan
