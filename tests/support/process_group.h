#pragma once

// What is left of a process group, read from /proc, for tests that check no child outlives its
// run.

#include <QDir>
#include <QFile>
#include <QList>

namespace larkspan::testing {

// The processes (zombies aside) whose process group is `group`.
inline QList<int> liveMembersOf(qint64 group)
{
    QList<int> members;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (comm) state ppid pgrp …": comm may hold spaces, so read after its last ")".
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toLongLong() == group && fields[0] != "Z")
            members << pid;
    }
    return members;
}

} // namespace larkspan::testing
