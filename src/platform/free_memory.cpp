/*
 * Asks glibc to return free heap memory to the system.
 */
#include "platform/free_memory.h"

#include <malloc.h>

namespace larkspan::platform {

void returnFreeMemory()
{
    ::malloc_trim(0);
}

} // namespace larkspan::platform
