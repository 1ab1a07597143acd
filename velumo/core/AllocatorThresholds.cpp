// The allocator's fixed thresholds (see AllocatorThresholds.h).
#include "velumo/core/AllocatorThresholds.h"

#include <cstdlib>
#include <string_view>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velumo {

namespace {

AllocatorThresholds last_fixed;

// Whether `tunables` ("name=value:name=value...") gives `name` a value.
bool names_tunable(std::string_view tunables, std::string_view name) {
    while (!tunables.empty()) {
        const size_t     end   = tunables.find(':');
        std::string_view entry = tunables.substr(0, end);
        const size_t     equal = entry.find('=');
        if (equal != std::string_view::npos && entry.substr(0, equal) == name) return true;
        if (end == std::string_view::npos) break;
        tunables.remove_prefix(end + 1);
    }
    return false;
}

} // namespace

AllocatorThresholds thresholds_left_to_the_framework(const char* glibc_tunables, const char* mmap_variable,
                                                     const char* trim_variable) {
    const std::string_view tunables = glibc_tunables ? glibc_tunables : "";
    AllocatorThresholds    left;
    left.mmap = mmap_variable == nullptr && !names_tunable(tunables, "glibc.malloc.mmap_threshold");
    left.trim = trim_variable == nullptr && !names_tunable(tunables, "glibc.malloc.trim_threshold");
    return left;
}

AllocatorThresholds fix_allocator_thresholds() {
    AllocatorThresholds fixed;
#if defined(__GLIBC__)
    fixed = thresholds_left_to_the_framework(std::getenv("GLIBC_TUNABLES"), std::getenv("MALLOC_MMAP_THRESHOLD_"),
                                             std::getenv("MALLOC_TRIM_THRESHOLD_"));
    // either call also ends glibc's own raising of both thresholds, so a
    // threshold the user set stays where they put it too
    if (fixed.mmap) mallopt(M_MMAP_THRESHOLD, static_cast<int>(FIXED_MMAP_THRESHOLD));
    if (fixed.trim) mallopt(M_TRIM_THRESHOLD, static_cast<int>(FIXED_TRIM_THRESHOLD));
#endif
    last_fixed = fixed;
    return fixed;
}

AllocatorThresholds fixed_allocator_thresholds() {
    return last_fixed;
}

} // namespace velumo
