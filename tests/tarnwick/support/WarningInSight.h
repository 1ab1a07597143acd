#pragma once
// What the frame hook notes of a warning about leaving the project that
// frames found in sight for a reading time, the last of them at `until_ms`:
// the rule's own notes (tarnwick/project/UnsavedChanges.h), for a test whose
// next request is to confirm the warning.
#include <cstdint>

#include "tarnwick/project/UnsavedChanges.h"

namespace tarnwick_test {

inline void warning_seen_for_a_reading(int64_t until_ms) {
    tarnwick::note_leave_warning_frame(until_ms - tarnwick::warning_read_ms, true);
    tarnwick::note_leave_warning_frame(until_ms, true);
}

} // namespace tarnwick_test
