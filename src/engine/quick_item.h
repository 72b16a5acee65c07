#pragma once

#include "engine/shortcut_keys.h"

#include <QList>
#include <QString>

namespace larkspan {

// One Quick Panel row and its shortcuts. `id` is "preset:" + a preset's id or "action:" + a
// host action's raw value.
struct QuickItem {
    enum class Kind { preset, hostAction };
    static constexpr QLatin1String presetPrefix { "preset:" };
    static constexpr QLatin1String actionPrefix { "action:" };

    QString id;
    bool visible = false;
    QString panelKey; // one character fired while the panel is in front, or empty
    QString globalKey; // one character of the global shortcut, or empty
    QList<ShortcutModifier> globalModifiers;

    static QuickItem make(const QString& id, bool visible, const QString& panelKey = {},
        const QString& globalKey = {}, const QList<ShortcutModifier>& globalModifiers = {});
    // A visible row for the preset with that id, without a global shortcut.
    static QuickItem preset(const QString& presetId, const QString& panelKey = {}, bool visible = true);
    // A hidden row for the host action with that raw value, without keys.
    static QuickItem action(const QString& rawValue, bool visible = false);

    // A preset's row when the id starts with the preset prefix; every other id has always been
    // read as a host action's, which the settings then keep only when that action exists.
    Kind kind() const;
    // What the id names: the text after the first colon for the two regular forms. In general
    // the id split at colons into at most two non-empty pieces, the last one; empty when the id
    // is only colons.
    QString targetId() const;
    bool hasPanelKey() const;
    bool hasGlobal() const;
    // "Ctrl+Alt+S" for option-command-S; empty without a global shortcut.
    QString globalDisplay() const;

    friend bool operator==(const QuickItem&, const QuickItem&) = default;
};

} // namespace larkspan
