#pragma once

// How the accessibility bus's roles, states and actions read as the attribute vocabulary the
// engines use. Plain functions, no bus.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace larkspan::platform::atspi {

// The numbers of the bus's role enumeration that matter here.
namespace role {
constexpr quint32 checkBox = 7;
constexpr quint32 checkMenuItem = 8;
constexpr quint32 comboBox = 11;
constexpr quint32 dialog = 16;
constexpr quint32 frame = 23;
constexpr quint32 label = 29;
constexpr quint32 list = 31;
constexpr quint32 listItem = 32;
constexpr quint32 menu = 33;
constexpr quint32 menuBar = 34;
constexpr quint32 menuItem = 35;
constexpr quint32 pageTab = 37;
constexpr quint32 pageTabList = 38;
constexpr quint32 panel = 39;
constexpr quint32 popupMenu = 41;
constexpr quint32 passwordText = 40;
constexpr quint32 pushButton = 43;
constexpr quint32 radioButton = 44;
constexpr quint32 radioMenuItem = 45;
constexpr quint32 text = 61;
constexpr quint32 toggleButton = 62;
constexpr quint32 window = 69;
constexpr quint32 paragraph = 73;
constexpr quint32 entry = 79;
constexpr quint32 caption = 81;
constexpr quint32 section = 85;
constexpr quint32 documentWeb = 95;
constexpr quint32 landmark = 110;
constexpr quint32 staticText = 116;
constexpr quint32 pushButtonMenu = 129;
} // namespace role

// Bit numbers of the bus's state set (two 32-bit words).
namespace state {
constexpr int checked = 4;
constexpr int editable = 7;
constexpr int focused = 12;
constexpr int multiLine = 17;
constexpr int pressed = 20;
constexpr int showing = 25;
constexpr int visible = 30;
} // namespace state

struct States {
    quint32 low = 0;
    quint32 high = 0;
    bool has(int bit) const { return bit < 32 ? (low >> bit) & 1u : (high >> (bit - 32)) & 1u; }
};

// Roles whose name needs the state set: text roles (one line or several).
bool roleNeedsStates(quint32 role);
// The role as the engines name it ("AXButton", "AXTextArea", … "AXUnknown"). A check box that
// sits in a menu is one of the menu's items, as a person reads it; `parentRole` is only needed
// for check boxes (see roleNeedsParent).
QString axRole(quint32 role, States states, quint32 parentRole = 0);
// Whether a node is on show: showing, or visible and only scrolled out of view. A hidden widget
// is neither.
bool isShown(States states);
// A menu, or one of its items: present while closed, as a menu bar's menus are.
bool isMenuRole(quint32 role);
// The bus's roles that can read as that engine role (the bus role alone may not settle it: a text
// role is a field or an area by its states, a check box a menu item by its parent).
QList<quint32> rolesReadingAs(const QString& axRole);
// Whether the role's name depends on what it sits in.
bool roleNeedsParent(quint32 role);
// Whether the role's value is its text (the Text interface), its name, or a checked state.
bool isTextRole(quint32 role);
bool isStaticTextRole(quint32 role);
bool isToggleRole(quint32 role);
// A toggle or a menu item: its value is its check mark. Qt does not publish whether a menu item
// can be checked, so a plain item reads as one without its mark.
bool readsAsToggle(quint32 role);
// The action "AXPress" runs: the first named press, click, activate, toggle, jump or open,
// else the first action; -1 when there are none.
int pressActionIndex(const QStringList& actionNames);

} // namespace larkspan::platform::atspi
