#include "platform/linux/atspi_roles.h"

namespace larkspan::platform::atspi {

bool isTextRole(quint32 r)
{
    return r == role::entry || r == role::passwordText || r == role::text;
}

bool isStaticTextRole(quint32 r)
{
    return r == role::staticText || r == role::label || r == role::caption;
}

bool isToggleRole(quint32 r)
{
    return r == role::checkBox || r == role::toggleButton || r == role::radioButton
        || r == role::checkMenuItem || r == role::radioMenuItem;
}

bool isWindowRole(quint32 r)
{
    return r == role::frame || r == role::window || r == role::dialog;
}

bool roleNeedsStates(quint32 r)
{
    return isTextRole(r) || isToggleRole(r);
}

QString axRole(quint32 r, States states)
{
    if (isTextRole(r))
        return states.has(state::multiLine) ? QStringLiteral("AXTextArea") : QStringLiteral("AXTextField");
    if (isStaticTextRole(r))
        return QStringLiteral("AXStaticText");
    if (isWindowRole(r))
        return QStringLiteral("AXWindow");
    switch (r) {
    case role::pushButton:
    case role::toggleButton:
        return QStringLiteral("AXButton");
    case role::pushButtonMenu:
        return QStringLiteral("AXMenuButton");
    case role::comboBox:
        return QStringLiteral("AXPopUpButton");
    case role::checkBox:
        return QStringLiteral("AXCheckBox");
    case role::documentWeb:
        return QStringLiteral("AXWebArea");
    case role::list:
        return QStringLiteral("AXList");
    case role::menuItem:
        return QStringLiteral("AXMenuItem");
    case role::menuBar:
        return QStringLiteral("AXMenuBar");
    case role::panel:
    case role::section:
    case role::paragraph:
    case role::landmark:
    case role::listItem:
        return QStringLiteral("AXGroup");
    default:
        return QStringLiteral("AXUnknown");
    }
}

int pressActionIndex(const QStringList& actionNames)
{
    static const QStringList preferred { QStringLiteral("press"), QStringLiteral("click"),
        QStringLiteral("activate"), QStringLiteral("toggle"), QStringLiteral("jump"),
        QStringLiteral("open") };
    for (int i = 0; i < actionNames.size(); ++i) {
        if (preferred.contains(actionNames.at(i).toLower()))
            return i;
    }
    return actionNames.isEmpty() ? -1 : 0;
}

} // namespace larkspan::platform::atspi
