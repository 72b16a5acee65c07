#include "engine/quick_item.h"

namespace larkspan {

QuickItem QuickItem::make(const QString& id, bool visible, const QString& panelKey, const QString& globalKey,
    const QList<ShortcutModifier>& globalModifiers)
{
    return QuickItem { id, visible, panelKey, globalKey, globalModifiers };
}

QuickItem QuickItem::preset(const QString& presetId, const QString& panelKey, bool visible)
{
    return make(presetPrefix + presetId, visible, panelKey);
}

QuickItem QuickItem::action(const QString& rawValue, bool visible)
{
    return make(actionPrefix + rawValue, visible);
}

QuickItem::Kind QuickItem::kind() const
{
    return id.startsWith(presetPrefix) ? Kind::preset : Kind::hostAction;
}

QString QuickItem::targetId() const
{
    // Empty pieces before the first one do not count; the second piece is everything after the
    // colon that ends the first, colons included, so "preset:a:b" names "a:b".
    qsizetype start = 0;
    while (start < id.size() && id.at(start) == u':')
        ++start;
    if (start == id.size())
        return {};
    const qsizetype firstEnd = id.indexOf(u':', start);
    if (firstEnd < 0 || firstEnd + 1 == id.size())
        return id.mid(start, firstEnd < 0 ? -1 : firstEnd - start);
    return id.mid(firstEnd + 1);
}

bool QuickItem::hasPanelKey() const
{
    return panelKey.size() == 1;
}

bool QuickItem::hasGlobal() const
{
    return globalKey.size() == 1 && !globalModifiers.isEmpty();
}

QString QuickItem::globalDisplay() const
{
    if (!hasGlobal())
        return {};
    return comboDisplay(globalKey, globalModifiers);
}

} // namespace larkspan
