/*
 * Lists the open chat's texts in tree order, each with its role and depth, through a depth-first
 * walk bounded in both depth and count.
 */
#include "meeting/zoom_engine.h"

namespace larkspan {

QList<RadarText> ZoomEngine::chatTextsIfOpen()
{
    // connect() holds a value only when it failed.
    if (connect())
        return {};
    const ax::Element chat = chatWindow();
    if (!chat)
        return {};
    QList<RadarText> texts;
    harvestTexts(chat, 1, texts);
    return texts;
}

void ZoomEngine::harvestTexts(const ax::Element& element, qint64 depth, QList<RadarText>& into)
{
    const qint64 maxTexts = sel_.radar.maxTexts;
    if (depth > sel_.radar.maxDepth || into.size() >= maxTexts)
        return;
    for (const auto& child : childrenOf(element)) {
        // Checked for each child again, since the recursion for an earlier sibling may have filled
        // the list.
        if (into.size() >= maxTexts)
            break;
        const QString role = roleOf(child);
        if (role == QLatin1String("AXStaticText") || sel_.chat.composerRoles.contains(role)) {
            const auto value = valueStr(child);
            if (value && !value->isEmpty())
                into.append(RadarText { role, int(depth), *value });
        }
        harvestTexts(child, depth + 1, into);
    }
}

} // namespace larkspan
