#pragma once
// The C allocator's thresholds for handing memory back to the kernel, fixed
// once at start-up, before any GL context exists.
//
// glibc serves a block at or above its mmap threshold with a mapping of its
// own and unmaps it when freed, and gives the top of a heap back once more
// than its trim threshold lies free there. Both start at 128 KiB and rise
// only when a mapped block is freed. Mesa's software rasteriser allocates and
// frees megabytes inside each draw, and below 10,000 shapes or so nothing
// raises the thresholds: every frame then faults all of that memory in again
// (the README has the figures). Fixed thresholds keep it in the heap from
// frame to frame. The cost: each heap may keep up to `FIXED_TRIM_THRESHOLD`
// it no longer uses, and the room of a freed block below
// `FIXED_MMAP_THRESHOLD` stays with the process.
//
// A threshold the user set in the environment (`GLIBC_TUNABLES` naming
// `glibc.malloc.mmap_threshold` or `glibc.malloc.trim_threshold`, or the
// older `MALLOC_MMAP_THRESHOLD_` / `MALLOC_TRIM_THRESHOLD_`) is left as it
// is, each threshold on its own, when its value is a number as glibc reads
// numbers. glibc (2.36) refuses no value: it reads the leading digits of
// whatever it is given and takes 0 when there are none, so an empty or
// mistyped value would set a threshold of 0, or of some other number than
// the one written, that nobody asked for (every block mapped, or the heap
// trimmed at every free). Such a value is logged and the framework fixes that
// threshold as if it were unset. On a C library other than glibc nothing is
// changed.
#include <cstddef>
#include <string_view>

namespace velumo {

// The most glibc's own raising reaches on a 64-bit system, from the first
// frame on. Measured: with a trim threshold of 16 MiB a steady frame of
// 1,000 shapes still faulted; twice these values faulted no less and may
// keep twice as much.
constexpr std::size_t FIXED_MMAP_THRESHOLD = std::size_t{32} << 20;
constexpr std::size_t FIXED_TRIM_THRESHOLD = std::size_t{64} << 20;

// Which of the two thresholds the framework sets (true) rather than leaves
// to the user.
struct AllocatorThresholds {
    bool mmap = false;
    bool trim = false;
};

// Whether glibc reads all of `value` as a number: blanks and tabs, an
// optional sign, then decimal digits, octal digits after a leading 0, or hex
// digits after 0x; nothing after them. (A number too large for 64 bits is
// still one: glibc takes the largest value.)
bool is_glibc_number(std::string_view value);

// The decision from the three environment values (null when unset). For
// each threshold glibc reads the last `GLIBC_TUNABLES` entry that names it,
// which wins over the older variable; the threshold is the user's when that
// value is a number.
AllocatorThresholds thresholds_left_to_the_framework(const char* glibc_tunables, const char* mmap_variable,
                                                     const char* trim_variable);

// Reads the environment and asks the allocator to fix the thresholds the user
// left alone; answers which it asked for (none where the C library is not
// glibc). A sanitizer's allocator takes the request and ignores it.
AllocatorThresholds fix_allocator_thresholds();

} // namespace velumo
