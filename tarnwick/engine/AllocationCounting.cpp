// The allocation counter and the per-thread flag (see AllocationCounting.h).
// Both are constant-initialised, so the allocation hooks may touch them
// before any static constructor has run.
#include "tarnwick/engine/AllocationCounting.h"

namespace tarnwick {

std::atomic<uint64_t> allocation_count{0};
thread_local bool     tarnwick_count_allocations = false;

} // namespace tarnwick
