#pragma once

#include <QStringList>

namespace larkspan {

// The executable started with arguments: acts once and answers with the exit status.
// `arguments` are those after the program path.
int runCLI(const QStringList& arguments);

} // namespace larkspan
