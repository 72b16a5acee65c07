/*
 * Turns a snapshot of the runner's state into the list of tray menu entries. The snapshot is plain
 * data, and building the list from it calls neither the runner nor a widget, so the same inputs
 * give the same menu. Messages come first and the host controls, status lines and application
 * commands follow. Message rows beyond the room on the screen move into a submenu. The result is
 * data too: a click is described by an action and an argument, and the entry's drawn text is made
 * separately from its title and shortcut.
 */
#include "shell/menu_model.h"

#include "endpoint/appcast.h"
#include "engine/host_action.h"
#include "engine/preset_store.h"
#include "producer/agent_presence.h"
#include "runner/action_runner.h"
#include "ui/panel_labels.h"

namespace larkspan {

namespace {

// A status line stays in the menu for less than a minute after the operation finished.
constexpr qint64 lastStatusSeconds = 60;

MenuItem item(MenuItem::Kind kind, const QString& title = {},
    MenuItem::Action action = MenuItem::Action::none, const QString& argument = {})
{
    MenuItem m;
    m.kind = kind;
    m.title = title;
    m.action = action;
    m.argument = argument;
    return m;
}

MenuItem button(const QString& title, MenuItem::Action action, const QString& shortcut = {})
{
    MenuItem m = item(MenuItem::Kind::button, title, action);
    m.shortcut = shortcut;
    return m;
}

// The rows of everything but the messages: the heading, the separators, the host controls, the
// status lines and the buttons at the foot, counted as a full row each.
int fixedRows(const MenuInputs& in)
{
    // This must be kept in step with menuModel: a row added there without being counted here makes
    // the messages overflow too late and pushes the last entries down.
    int rows = 11;
    if (!in.axTrusted)
        ++rows;
    // Counted by its text alone, while menuModel also looks at its age, so the count may run one
    // row high but not low.
    if (!in.lastStatus.isEmpty())
        ++rows;
    if (in.updateVersion)
        ++rows;
    return rows;
}

} // namespace

MenuInputs MenuInputs::of(const ActionRunner& runner, const QDateTime& now)
{
    // The live hotkeys and menuRows are not read here. They keep their defaults, so unless the
    // caller sets them the menu shows the stored combinations and has no overflow submenu.
    MenuInputs in;
    in.presets = runner.store().presets();
    in.platformStatus = runner.platformStatus();
    in.axTrusted = runner.axTrusted();
    in.lastStatus = runner.lastStatus();
    in.lastStatusAt = runner.lastStatusAt();
    in.now = now;
    if (runner.availableUpdate().canConvert<Appcast>())
        in.updateVersion = runner.availableUpdate().value<Appcast>().version;
    const AppSettings& settings = runner.store().settings();
    in.agentConnState = settings.agentConnState;
    in.agentMissing = agentPresence::agentMissing(settings);
    in.panelKey = settings.panelHotkeyKey;
    in.panelMods = settings.panelHotkeyMods;
    in.barKey = settings.barHotkeyKey;
    in.barMods = settings.barHotkeyMods;
    return in;
}

QString menuShortcut(const QString& key, QChar fallback, const QList<ShortcutModifier>& mods)
{
    // A stored key "space" shows as "s", and an empty key with fallback 'k' shows as "k".
    return comboDisplay(key.isEmpty() ? QString(fallback) : key.left(1), mods);
}

QString menuEntryText(const MenuItem& item)
{
    // The title is treated before the tab and shortcut are added, so that step sees the title
    // alone.
    QString text = withoutAccelerators(item.title);
    // QMenu draws what follows a tab in its shortcut column.
    if (!item.shortcut.isEmpty())
        text += u'\t' + item.shortcut;
    return text;
}

QList<MenuItem> menuModel(const MenuInputs& in)
{
    using Kind = MenuItem::Kind;
    using Action = MenuItem::Action;
    QList<MenuItem> items;

    MenuItem send = item(Kind::section, QStringLiteral("Send to chat"));
    for (const Preset& preset : in.presets) {
        if (!preset.isBlank())
            send.children << item(Kind::button, preset.label, Action::sendPreset, preset.id);
    }
    items << send;
    // With menuRows 20 and no optional row, 20 - 11 leaves 9 rows for messages. On a very low
    // screen qMax keeps this at 1, and -1 means no limit is known.
    const int overflowAt = in.menuRows > 0 ? qMax(1, in.menuRows - fixedRows(in)) : -1;
    if (overflowAt > 0 && send.children.size() > overflowAt) {
        // One row goes to the submenu itself.
        MenuItem more = item(Kind::submenu, moreMessagesTitle);
        // With room for 9 and 12 messages, the first 8 stay and 4 move here, so the submenu's own
        // entry is the ninth row. The section was copied into the list above, so the copy is what
        // gets shortened, and that has to happen while it is still the last item.
        more.children = send.children.mid(overflowAt - 1);
        items.last().children = send.children.first(overflowAt - 1);
        items << more;
    }
    items << item(Kind::separator);

    MenuItem controls = item(Kind::submenu, QStringLiteral("Host controls"));
    for (HostAction action : hostAction::offered()) {
        controls.children << item(Kind::button, hostAction::displayName(action), Action::runHostAction,
            hostAction::rawValue(action));
    }
    items << controls << item(Kind::separator);

    items << item(Kind::text, in.platformStatus);
    if (!in.axTrusted)
        items << button(QStringLiteral("Fix permission…"), Action::fixPermission);
    if (!in.lastStatus.isEmpty() && in.lastStatusAt
        && in.lastStatusAt->msecsTo(in.now) < lastStatusSeconds * 1000)
        items << item(Kind::text, in.lastStatus);
    // A hint names only a combination that works: none where the desktop did not bind it.
    const auto hint = [&in](const std::optional<QString>& live, const QString& key, QChar fallback,
                          const QList<ShortcutModifier>& mods) {
        // Once the live hotkeys are known, a missing one gives an empty hint, which menuEntryText
        // draws without a shortcut column.
        if (!in.liveKnown)
            return menuShortcut(key, fallback, mods);
        return live.value_or(QString());
    };
    items << button(QStringLiteral("Quick Panel"), Action::quickPanel,
        hint(in.panelLive, in.panelKey, u's', in.panelMods));
    // A connection whose agent is not on this computer cannot take an ask.
    const QString search = in.agentConnState == u"connected" && !in.agentMissing
        ? QStringLiteral("Search your vault or ask your producer…")
        : QStringLiteral("Search your vault…");
    items << button(search, Action::commandBar, hint(in.barLive, in.barKey, u'k', in.barMods));
    if (in.updateVersion)
        items << button(QStringLiteral("Update to Larkspan ") + *in.updateVersion + QStringLiteral("…"),
            Action::offerUpdate);
    items << button(QStringLiteral("About Larkspan"), Action::about);
    // This combination and the one for Quit are fixed, so they bypass the hint used for the two
    // configurable hotkeys.
    items << button(QStringLiteral("Settings…"), Action::settings,
        comboDisplay(QStringLiteral(","), { ShortcutModifier::command }));
    items << button(QStringLiteral("Quit Larkspan"), Action::quit,
        comboDisplay(QStringLiteral("q"), { ShortcutModifier::command }));
    return items;
}

} // namespace larkspan
