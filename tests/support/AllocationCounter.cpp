// The counting allocation functions: plain malloc and free, plus one
// increment of a thread-local count while the thread counts, and the usable
// size of every block added to (new) or taken from (delete) the bytes held.
// Every form of operator new is replaced, so every delete frees what its new
// took.
#include "support/AllocationCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// These three are constant-initialized, so allocations made by static constructors before main
// already find them ready.
thread_local bool     counting  = false;
// Never reset: a guard remembers the value at its start and reports the difference.
thread_local uint64_t allocated = 0;
// Shared by all threads, since a block may be freed on another thread than the one that allocated
// it.
std::atomic<int64_t>  held{0};

// Adds the usable size rather than the requested one, because release() can ask for the same
// figure again without storing a size. Relaxed order is enough for a plain total that guards no
// other data.
void* hold(void* p) {
    held.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}

// The size must be read before the block is freed.
void release(void* p) {
    if (p == nullptr) return;
    held.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

// A zero request becomes one byte, as malloc(0) may return null while operator new must not. The
// count rises before malloc runs, so a failed attempt counts too.
void* allocate(std::size_t size) {
    if (counting) ++allocated;
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return hold(p);
}

void* allocate_aligned(std::size_t size, std::align_val_t align) {
    if (counting) ++allocated;
    // The alignment is raised to at least a pointer's size, and the size is rounded up to a
    // multiple of it for aligned_alloc: 100 bytes at 64 become (100 + 63) / 64 * 64 = 128.
    const std::size_t a = static_cast<std::size_t>(align) < sizeof(void*) ? sizeof(void*)
                                                                          : static_cast<std::size_t>(align);
    const std::size_t rounded = size == 0 ? a : (size + a - 1) / a * a;
    // A size near the maximum wraps around in the sum and comes out smaller than requested.
    if (rounded < size) throw std::bad_alloc();
    void* p = std::aligned_alloc(a, rounded);
    if (p == nullptr) throw std::bad_alloc();
    return hold(p);
}

} // namespace

namespace velumo_test {

uint64_t counted_allocations() { return allocated; }
int64_t  held_allocation_bytes() { return held.load(std::memory_order_relaxed); }

// Saving the earlier flag lets guards nest: an inner guard's end leaves counting on for the outer
// one, whose count includes the inner calls. Flag and count are thread-local, so a guard must be
// read and destroyed on the thread that made it, inner before outer.
CountingAllocations::CountingAllocations() : saved_(counting), start_(allocated) { counting = true; }
CountingAllocations::~CountingAllocations() { counting = saved_; }
uint64_t CountingAllocations::count() const { return allocated - start_; }

} // namespace velumo_test

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return allocate_aligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return allocate_aligned(size, align); }
// The exception has to be turned into null here, since one leaving a noexcept function would
// terminate the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    try {
        return allocate_aligned(size, align);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    try {
        return allocate_aligned(size, align);
    } catch (...) {
        return nullptr;
    }
}
// One release() serves every form, because free takes blocks from both malloc and aligned_alloc.
// The size and alignment arguments are not needed.
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
