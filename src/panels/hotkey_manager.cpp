#include "panels/hotkey_manager.h"

#include "engine/event_log.h"
#include "platform/dispatch.h"

#include <QPointer>

namespace larkspan {

HotkeyManager::HotkeyManager(std::unique_ptr<platform::HotkeyBackend> backend, QObject* parent)
    : QObject(parent)
    , backend_(std::move(backend))
{
    connect(backend_.get(), &platform::HotkeyBackend::pressed, this, [this](quint32 id) { pressed(id); });
}

HotkeyManager::~HotkeyManager() = default;

HotkeyManager& HotkeyManager::shared()
{
    // Never destroyed: the grabs live as long as the process, and a QObject must not outlive
    // the application object in an exit handler.
    static HotkeyManager* instance = new HotkeyManager(platform::makeSystemHotkeyBackend());
    return *instance;
}

bool HotkeyManager::add(std::uint32_t keyCode, std::uint32_t carbonModifiers, std::function<void()> action)
{
    const std::uint32_t id = nextID_++;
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

bool HotkeyManager::addCombo(
    const QString& key, const QList<ShortcutModifier>& mods, std::function<void()> action)
{
    if (key.isEmpty())
        return true;
    const auto code = keyCodes::code(key.left(1));
    if (!code)
        return true;
    return add(*code, shortcutModifier::carbonModifiers(mods), std::move(action));
}

QStringList HotkeyManager::rebuild(const HotkeyRequest& request)
{
    unregisterAll();
    // Without a display no key can be pressed: no grabs, and nothing to report as taken.
    if (!backend_->hasDisplay())
        return {};
    QStringList refused;
    if (request.panelToggleEnabled) {
        if (!addCombo(request.panelKey, request.panelMods, request.panelToggle))
            refused << comboDisplay(request.panelKey, request.panelMods) + QStringLiteral(" (panel)");
    }
    if (request.commandBar) {
        if (!addCombo(request.barKey, request.barMods, request.commandBar))
            refused << comboDisplay(request.barKey, request.barMods) + QStringLiteral(" (ask bar)");
    }
    for (const QuickItem& item : request.items) {
        if (!item.hasGlobal())
            continue;
        const auto code = keyCodes::code(item.globalKey);
        if (!code)
            continue;
        auto fire = request.fire;
        if (!add(*code, shortcutModifier::carbonModifiers(item.globalModifiers), [fire, item] {
                if (fire)
                    fire(item);
            }))
            refused << item.globalDisplay();
    }
    if (!refused.isEmpty()) {
        eventLog::log(QStringLiteral("hotkey"), QStringLiteral("WARN"), 0,
            QStringLiteral("already taken by another app: ") + refused.join(QStringLiteral(", ")));
    }
    return refused;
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
        if (it == self->actions_.cend() || !*it)
            return;
        const std::function<void()> action = *it;
        action();
    });
}

} // namespace larkspan
