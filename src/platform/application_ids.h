#pragma once

// Which application an executable is, in the identifiers the compatibility data names
// applications by ("org.chromium.Chromium", "us.zoom.xos"). The table comes with that data
// (its "linuxExecutables" section); whoever loads the data installs it here, so a newer copy
// takes effect for the next lookup.

#include <optional>
#include <QMap>
#include <QString>

namespace larkspan::platform::applicationIds {

void install(const QMap<QString, QString>& executableToId);
// The identifier of the program at that path; none when the table does not know it.
std::optional<QString> forExecutable(const QString& path);
// Where the application with that identifier is installed: the first listed executable that
// exists; none when none does.
std::optional<QString> executableFor(const QString& id);

} // namespace larkspan::platform::applicationIds
