/*
 * Holds an editing flag that signals only on a real change, and a request counter that signals on
 * each call, so repeated requests are noticed.
 */
#include "ui/panel_edit_state.h"

#include "platform/dispatch.h"

namespace larkspan {

PanelEditState::PanelEditState(QObject* parent)
    : QObject(parent)
{
}

PanelEditState& PanelEditState::shared()
{
    return dispatch::mainThreadSingleton<PanelEditState>();
}

void PanelEditState::setEditing(bool editing)
{
    if (editing_ == editing)
        return;
    editing_ = editing;
    Q_EMIT editingChanged();
}

void PanelEditState::requestEnd()
{
    ++endRequest_;
    Q_EMIT endRequestChanged();
}

} // namespace larkspan
