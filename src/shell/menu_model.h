#pragma once

#include "engine/preset.h"
#include "engine/shortcut_keys.h"

#include <optional>
#include <QDateTime>
#include <QList>
#include <QString>

namespace larkspan {

class ActionRunner;

// What the tray menu shows, read from the runner when the menu is built.
struct MenuInputs {
    QList<Preset> presets;
    QString platformStatus;
    bool axTrusted = true;
    QString lastStatus;
    std::optional<QDateTime> lastStatusAt;
    QDateTime now; // when the menu is built
    std::optional<QString> updateVersion; // the offered update's version
    QString agentConnState;
    bool agentMissing = false; // the agent's Claude Code was looked for and not found
    QString panelKey;
    QList<ShortcutModifier> panelMods;
    QString barKey;
    QList<ShortcutModifier> barMods;
    // Whether the live global hotkeys are known, and the two application hotkeys' combinations
    // as the desktop runs them ("Ctrl+Alt+S"), none where one is not live. Unknown: the stored
    // combinations show.
    bool liveKnown = false;
    std::optional<QString> panelLive;
    std::optional<QString> barLive;
    // How many entries the screen has room for in one column; 0: no limit known.
    int menuRows = 0;

    static MenuInputs of(const ActionRunner& runner, const QDateTime& now);
};

// One entry of the tray menu. The action says what a click does; the tray makes the call.
struct MenuItem {
    enum class Kind { section, button, separator, submenu, text };
    enum class Action {
        none,
        sendPreset, // argument: the message id
        runHostAction, // argument: the control's raw value
        fixPermission,
        quickPanel,
        commandBar,
        offerUpdate,
        about,
        settings,
        quit,
    };

    Kind kind = Kind::button;
    QString title;
    Action action = Action::none;
    QString argument;
    QString shortcut; // the combination as a person reads it ("Ctrl+Alt+S"), or empty
    QList<MenuItem> children; // a section's or a submenu's items

    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

// The tray menu's items, top to bottom. Where the messages would make the menu taller than
// `menuRows`, those that do not fit go into a "More messages" submenu after the others, so the
// menu stays one column and Quit stays on the screen.
QList<MenuItem> menuModel(const MenuInputs& inputs);

// The submenu's title for the messages that do not fit.
inline const QString moreMessagesTitle = QStringLiteral("More messages");

// The key hint of a shortcut setting: its first character, or the fallback when it is empty,
// with the stored modifiers named as everywhere else (command → Ctrl, option → Alt,
// control → Super, shift → Shift).
QString menuShortcut(const QString& key, QChar fallback, const QList<ShortcutModifier>& mods);

// The text of an item's menu entry: its title exactly as written ("&" is not an accelerator
// mark: a message labelled "Q&A time" reads so and has no key of its own), then the key hint
// in the shortcut column.
QString menuEntryText(const MenuItem& item);

} // namespace larkspan
