/*
 * Shares one main-thread editing flag, silent when set to its current value, and asks editors to
 * stop by raising a counter and signalling.
 */
#include "ui/panel_editing.h"

#include "platform/dispatch.h"

namespace larkspan {

PanelEditing::PanelEditing(QObject* parent)
    : QObject(parent)
{
}

PanelEditing& PanelEditing::shared()
{
    return dispatch::mainThreadSingleton<PanelEditing>();
}

void PanelEditing::setEditing(bool editing)
{
    if (editing_ == editing)
        return;
    editing_ = editing;
    Q_EMIT editingChanged();
}

void PanelEditing::requestEnd()
{
    ++endRequest_;
    Q_EMIT endRequestChanged();
}

} // namespace larkspan
