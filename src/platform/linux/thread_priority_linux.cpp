#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace larkspan::platform {

namespace {

// Enough that the scheduler favours the other threads several times over, not so much that
// background work starves on a busy machine.
constexpr int backgroundNiceStep = 5;

} // namespace

void lowerThisThreadsPriority()
{
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    // On Linux a nice value belongs to the thread whose id is given, not to the whole process.
    // A higher nice value only asks for less; it needs no privilege, and a refusal leaves the
    // thread as it was.
    const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), current + backgroundNiceStep);
}

} // namespace larkspan::platform
