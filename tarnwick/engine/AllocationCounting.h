#pragma once
// Allocation counting for the benchmark and the offline render: while a
// thread has set its `tarnwick_count_allocations` flag, every operator new
// on that thread adds one to `allocation_count`.
//
// The counting itself happens in the program's replacements of the global
// allocation functions (tarnwick/program/AllocationHooks.cpp). They must be
// part of the program, not of a static library: the linker takes an object
// out of an archive only when something refers to it, and nothing refers to
// an operator new replacement. A program without the hooks still links and
// simply counts nothing.
#include <atomic>
#include <cstdint>

namespace tarnwick {

// the number of counted allocations since the start; any thread may read it
extern std::atomic<uint64_t> allocation_count;

// per thread, false unless the thread switches it on around what it measures
extern thread_local bool tarnwick_count_allocations;

// Sets the calling thread's flag for its lifetime and restores the old value.
class CountAllocations {
public:
    explicit CountAllocations(bool on = true) : saved_(tarnwick_count_allocations) { tarnwick_count_allocations = on; }
    ~CountAllocations() { tarnwick_count_allocations = saved_; }
    CountAllocations(const CountAllocations&)            = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;

private:
    bool saved_;
};

} // namespace tarnwick
