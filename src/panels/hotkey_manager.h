#pragma once

#include "engine/interface_hooks.h"
#include "platform/hotkeys.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <QHash>
#include <QObject>
#include <QStringList>

namespace larkspan {

// Registers the application's global hotkeys with the system and runs the action of a pressed
// one on the main queue. It holds no policy: which combinations exist is its caller's
// (ActionRunner::rebuildHotkeys through the interface hooks). Main thread only.
class HotkeyManager : public QObject {
    Q_OBJECT

public:
    explicit HotkeyManager(std::unique_ptr<platform::HotkeyBackend> backend, QObject* parent = nullptr);
    ~HotkeyManager() override;

    // The application's manager on the running platform's backend, made on first use.
    static HotkeyManager& shared();

    // Registers one hotkey for a shortcut key code and a Carbon modifier mask; true when the
    // system accepted it and the action is kept. Every attempt uses up one id.
    bool add(std::uint32_t keyCode, std::uint32_t carbonModifiers, std::function<void()> action);
    // Removes every registration and forgets every action. Ids keep counting.
    void unregisterAll();
    // Replaces all registrations with the request's: the Quick Panel hotkey (when enabled), the
    // command-bar hotkey (when it has an action), then each item with a global shortcut. Answers
    // the labels of the refused combinations in that order, and logs them in one line.
    QStringList rebuild(const HotkeyRequest& request);

    // The ids the system holds now, the ids with an action, and the id the next attempt takes.
    QList<std::uint32_t> refs() const;
    const QHash<std::uint32_t, std::function<void()>>& actions() const { return actions_; }
    std::uint32_t nextID() const { return nextID_; }
    platform::HotkeyBackend& backend() { return *backend_; }

private:
    void pressed(std::uint32_t id);
    // The first character of `key` registered with `mods`; false only when the system refused.
    bool addCombo(const QString& key, const QList<ShortcutModifier>& mods, std::function<void()> action);

    std::unique_ptr<platform::HotkeyBackend> backend_;
    QList<std::uint32_t> refs_;
    QHash<std::uint32_t, std::function<void()>> actions_;
    std::uint32_t nextID_ = 1;
};

} // namespace larkspan
