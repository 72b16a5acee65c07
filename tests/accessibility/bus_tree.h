#pragma once

// A plain reading of the accessibility bus for the walk tests: each node's role as the bus
// numbers and names it, its name, description and state bits, and its children. The engines'
// client maps these onto their own vocabulary; the walk wants them as a screen reader gets them.

#include <functional>
#include <optional>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace larkspan::testing {

struct BusNode {
    quint32 role = 0;
    QString roleName;
    QString name;
    QString description;
    quint64 states = 0;
    QList<BusNode> children;

    bool has(int stateBit) const { return (states >> stateBit) & 1u; }
    // Depth first, this node included.
    void visit(const std::function<void(const BusNode&)>& f) const;
    // The first showing node (depth first) with this role number and name.
    const BusNode* find(quint32 roleNumber, const QString& withName) const;
};

// Bit numbers of the bus's state set.
namespace busState {
constexpr int checked = 4;
constexpr int collapsed = 5;
constexpr int enabled = 8;
constexpr int expandable = 9;
constexpr int expanded = 10;
constexpr int focusable = 11;
constexpr int focused = 12;
constexpr int selected = 23;
constexpr int sensitive = 24;
constexpr int showing = 25;
constexpr int checkable = 41;
} // namespace busState

// Role numbers the walk asks about.
namespace busRole {
constexpr quint32 checkBox = 7;
constexpr quint32 label = 29;
constexpr quint32 list = 31;
constexpr quint32 table = 55;
constexpr quint32 tree = 65;
constexpr quint32 treeTable = 66;
constexpr quint32 listBox = 98;
constexpr quint32 listItem = 32;
constexpr quint32 pageTab = 37;
constexpr quint32 pushButton = 43;
constexpr quint32 radioButton = 44;
constexpr quint32 text = 61;
constexpr quint32 toggleButton = 62;
constexpr quint32 tableCell = 56;
constexpr quint32 entry = 79;
} // namespace busRole

// Roles a person acts on: buttons, toggles, menu items, list items, links, text entry, combo
// boxes, sliders and spin boxes.
bool isInteractiveRole(quint32 role);

// The windows this process shows on the bus (its application's children), read afresh. Blocking:
// call it off the thread that serves this process's own tree (see readOwnWindows).
QList<BusNode> readWindowsOf(qint64 pid);

// readWindowsOf(this process) on a worker while this (the main) thread keeps answering the bus;
// empty when the application is not on the bus within `seconds`.
QList<BusNode> readOwnWindows(double seconds = 10);

// Runs `work` on a worker thread while the main thread serves events; answers its result.
void runOffMain(const std::function<void()>& work);

} // namespace larkspan::testing
