#pragma once
// Records the thresholds a program asks glibc's allocator for through
// mallopt (M_MMAP_THRESHOLD, M_TRIM_THRESHOLD), so that a test in a
// sanitizer build, whose allocator takes such a request and ignores it, can
// still see what was asked and when. The replacement of mallopt sits in
// MalloptRecorder.cpp, beside the record: a test program that reads the
// record links it in, and hands every call on to the mallopt that would have
// answered it.
#include <optional>

namespace velumo_test {

struct RequestedThresholds {
    std::optional<int> mmap;
    std::optional<int> trim;
};

// The last value asked for each threshold since the record was cleared.
RequestedThresholds requested_allocator_thresholds();
void                clear_requested_allocator_thresholds();

} // namespace velumo_test
