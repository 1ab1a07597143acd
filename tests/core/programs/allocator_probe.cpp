// Fixes the allocator's thresholds as start-up does, then shows what glibc's
// allocator does with a block between its default mmap threshold and the
// fixed one, and with megabytes freed at the top of its heap. Built without
// sanitizers: their allocator takes the place of glibc's and ignores its
// settings. Prints "mapped yes|no" (the block got a mapping of its own) and
// "trimmed yes|no" (the heap shrank when the blocks were freed).
#include <malloc.h>

#include <cstdio>
#include <cstdlib>

#include "velumo/core/AllocatorThresholds.h"

namespace {

void* volatile kept; // so that the compiler keeps each allocation

bool one_mebibyte_is_mapped() {
    const size_t before = mallinfo2().hblks;
    kept                = std::malloc(size_t{1} << 20);
    const bool mapped   = mallinfo2().hblks > before;
    std::free(kept);
    return mapped;
}

// 64 blocks of 64 KiB, each below any mmap threshold, freed together at the
// top of the heap
bool four_freed_mebibytes_are_trimmed() {
    void* blocks[64];
    for (void*& block : blocks) kept = block = std::malloc(size_t{64} << 10);
    const size_t grown = mallinfo2().arena;
    for (int i = 63; i >= 0; --i) std::free(blocks[i]);
    return mallinfo2().arena < grown;
}

} // namespace

int main() {
    velumo::fix_allocator_thresholds();
    const bool mapped  = one_mebibyte_is_mapped();
    const bool trimmed = four_freed_mebibytes_are_trimmed();
    std::printf("mapped %s\ntrimmed %s\n", mapped ? "yes" : "no", trimmed ? "yes" : "no");
    return 0;
}
