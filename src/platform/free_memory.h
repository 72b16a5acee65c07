#pragma once

namespace larkspan::platform {

// Hands memory the allocator holds but no longer uses back to the system. Worth calling after
// large blocks were freed (the allocator keeps them for reuse otherwise, and the process stays
// as large as its busiest moment). Any thread; takes a few milliseconds on a large heap.
void returnFreeMemory();

} // namespace larkspan::platform
