#pragma once

#include <QString>

namespace larkspan::console {

// The line and a line feed on standard output or standard error, each in one write where the
// system allows, so lines from concurrent writers never interleave.
void printOut(const QString& line);
void printErr(const QString& line);
// Standard error is a terminal someone reads (not a pipe, a file or the journal).
bool errIsTerminal();

} // namespace larkspan::console
