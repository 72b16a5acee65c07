#pragma once

// The host's own windows in the tests on the real desktop: a second window of the call's browser
// holding their notes, and a terminal that writes whatever they type to a file.

#include "platform/ax.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace larkspan::testing {

// What xdotool prints, its first line.
QString xdotoolOut(const QStringList& arguments);

// Opens the notes page in a new window of the call's browser; answers that window and its text
// field, or none when it did not show.
ax::Element openNotesWindow(ax::Element& notes);

// A terminal where everything the host types lands in a file as it is typed.
struct Terminal {
    QProcess process;
    QString file;
    QString window;

    bool start(const QString& folder);
    void focus();
    QByteArray typed() const;
    ~Terminal();
};

} // namespace larkspan::testing
