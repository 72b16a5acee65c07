#include "panels/panel_shortcut.h"

namespace larkspan {

QKeySequence panelShortcut(const QuickItem& item, bool armed)
{
    if (!armed || !item.hasPanelKey())
        return {};
    const QKeySequence sequence(item.panelKey.left(1).toUpper());
    // A key Qt cannot name on its own (or one that parses as a modified key) is no shortcut.
    if (sequence.count() != 1 || sequence[0].keyboardModifiers() != Qt::NoModifier)
        return {};
    return sequence;
}

} // namespace larkspan
