#pragma once

namespace larkspan::platform {

// Lets the calling thread yield the processor to the rest of the process: background work that
// may fill every core (a burst of vault searches from the endpoint) then waits while the
// threads that answer requests run. Lasts for the thread's life; later calls do nothing.
void lowerThisThreadsPriority();

} // namespace larkspan::platform
