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

namespace {

bool isWindowRole(quint32 r)
{
    return r == role::frame || r == role::window || r == role::dialog;
}

} // namespace

bool isShown(States states)
{
    return states.has(state::showing) || states.has(state::visible);
}

bool isMenuRole(quint32 r)
{
    return r == role::menu || r == role::popupMenu || r == role::menuItem || r == role::checkMenuItem
        || r == role::radioMenuItem;
}

bool roleNeedsParent(quint32 r)
{
    return r == role::checkBox;
}

bool roleNeedsStates(quint32 r)
{
    return isTextRole(r);
}

bool readsAsToggle(quint32 r)
{
    return isToggleRole(r) || r == role::menuItem;
}

QString axRole(quint32 r, States states, quint32 parentRole)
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
        return parentRole == role::menu ? QStringLiteral("AXMenuItem") : QStringLiteral("AXCheckBox");
    case role::documentWeb:
        return QStringLiteral("AXWebArea");
    case role::list:
        return QStringLiteral("AXList");
    case role::menuItem:
    case role::checkMenuItem:
    case role::radioMenuItem:
        return QStringLiteral("AXMenuItem");
    case role::menuBar:
        return QStringLiteral("AXMenuBar");
    // A browser's tabs: which page a window shows is the one whose tab is in front.
    case role::pageTab:
        return QStringLiteral("AXTab");
    case role::pageTabList:
        return QStringLiteral("AXTabGroup");
    case role::menu:
    case role::popupMenu:
        return QStringLiteral("AXMenu");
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

QList<quint32> rolesReadingAs(const QString& ax)
{
    static const quint32 all[] = { role::pushButton, role::toggleButton, role::pushButtonMenu, role::comboBox,
        role::checkBox, role::checkMenuItem, role::radioMenuItem, role::documentWeb, role::list,
        role::menuItem, role::menuBar, role::menu, role::popupMenu, role::panel, role::section,
        role::paragraph, role::landmark, role::listItem, role::entry, role::passwordText, role::text,
        role::staticText, role::label, role::caption, role::frame, role::window, role::dialog, role::pageTab,
        role::pageTabList };
    const States multiLine { 1u << state::multiLine, 0 };
    QList<quint32> out;
    for (quint32 r : all) {
        if (axRole(r, {}) == ax || axRole(r, multiLine) == ax || axRole(r, {}, role::menu) == ax)
            out.append(r);
    }
    return out;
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
