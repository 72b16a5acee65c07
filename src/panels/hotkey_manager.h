#pragma once

#include "platform/hotkeys.h"
#include "runner/interface_hooks.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
    // The names the desktop knows the two application hotkeys by; items go by "item:<item id>".
    static inline const QString panelName = QStringLiteral("panel");
    static inline const QString barName = QStringLiteral("ask-bar");

    explicit HotkeyManager(std::unique_ptr<platform::HotkeyBackend> backend, QObject* parent = nullptr);
    ~HotkeyManager() override;

    // The application's manager on the running platform's backend, made on first use.
    static HotkeyManager& shared();

    // Registers one hotkey for a shortcut key code and a Carbon modifier mask; true when the
    // system accepted it and the action is kept. Every attempt uses up one id.
    bool add(std::uint32_t keyCode, std::uint32_t carbonModifiers, std::function<void()> action);
    // Removes every registration and forgets every action. Ids keep counting.
    void unregisterAll();
    // Replaces all registrations with the request's as one set: the Quick Panel hotkey (when
    // enabled), the command-bar hotkey (when it has an action), then each item with a global
    // shortcut. Answers the labels of the refused combinations in that order, and logs them in
    // one line. Where the desktop answers later, the request's `settled` hears its answer.
    QStringList rebuild(const HotkeyRequest& request);

    // The ids the system holds now, the ids with an action, and the id the next attempt takes.
    QList<std::uint32_t> refs() const;
    const QHash<std::uint32_t, std::function<void()>>& actions() const { return actions_; }
    std::uint32_t nextID() const { return nextID_; }
    platform::HotkeyBackend& backend() { return *backend_; }

    // The combination that runs the hotkey named `name` right now, as the person reads it (the
    // desktop's own where it bound another); none while it is not live.
    std::optional<QString> liveCombination(const QString& name) const;
    // This desktop offers no global hotkeys at all.
    bool unavailable() const { return unavailable_; }
    // The desktop has answered for the current set: no combination waits on it any more (a
    // shortcuts portal answers some time after the set was handed over). `changed` tells when.
    bool answered() const;

    // The sentence the log and the Quick Panel tab show where the desktop offers no hotkeys.
    static QString unavailableSentence();

Q_SIGNALS:
    // What is live changed (a rebuild, or the desktop's later answer).
    void changed();

private:
    struct Entry {
        platform::HotkeyBinding binding;
        QString label; // what a refusal reports
        QString display; // the combination as the person reads it
        std::function<void()> action;
        platform::HotkeyOutcome outcome;
    };

    void pressed(std::uint32_t id);
    // An entry for the first character of `key` with `mods`; none when nothing registers.
    std::optional<Entry> comboEntry(const QString& name, const QString& description, const QString& key,
        const QList<ShortcutModifier>& mods, const QString& suffix, std::function<void()> action) const;
    // Takes the backend's outcomes for the current set; answers the refused labels.
    QStringList apply(const QList<platform::HotkeyOutcome>& outcomes);
    void settle(const QList<platform::HotkeyOutcome>& outcomes);

    std::unique_ptr<platform::HotkeyBackend> backend_;
    QList<std::uint32_t> refs_;
    QHash<std::uint32_t, std::function<void()>> actions_;
    std::uint32_t nextID_ = 1;
    QList<Entry> entries_;
    bool unavailable_ = false;
    std::function<void(const QStringList&, bool)> settled_;
};

} // namespace larkspan
