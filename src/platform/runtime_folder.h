#pragma once

#include <QString>

namespace larkspan::platform {

// Where the names that keep a single copy of Larkspan running live (its lock and its socket): a
// folder nobody but this user can write to, so that no other user can take a start's messages or
// point a name somewhere else. The user's runtime folder when it is such a folder ($XDG_RUNTIME_DIR,
// else /run/user/<uid>, as platform/session/user_runtime_folder.h finds it for every start);
// otherwise a folder of Larkspan's own in the home folder, created for this user alone and checked
// before each use.
struct RuntimeFolder {
    QString path; // empty when there is none
    QString problem; // why there is none, as a sentence
};
RuntimeFolder runtimeFolder();

// The folder of Larkspan's own in the home folder `home`, as runtimeFolder() makes and checks it.
RuntimeFolder ownRuntimeFolder(const QString& home);

} // namespace larkspan::platform
