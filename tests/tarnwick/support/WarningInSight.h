#pragma once
// What the frame hook notes of a warning about leaving the project that
// frames found in sight for a reading time from `from_ms` on (or from now,
// by the frame clock that judges requests): the rule's
// own notes (tarnwick/project/UnsavedChanges.h), for a test whose next
// request is to confirm the warning. That request waits behind the next
// frame, begun once they were presented, and is judged by its beginning:
// a reading after the warning, as a user who read it makes it, not the
// second click of the double click the warning's request began.
#include <cstdint>

#include "tarnwick/project/UnsavedChanges.h"
#include "velumo/core/TimeUtils.h"

namespace tarnwick_test {

inline void warning_seen_for_a_reading(int64_t from_ms) {
    tarnwick::note_leave_warning_frame(from_ms, true);
    tarnwick::note_leave_warning_frame(from_ms + tarnwick::warning_read_ms, true);
    tarnwick::note_frame_begun(from_ms + tarnwick::warning_read_ms);
}

// The same from the time a request made now is judged by: never before a
// request already judged.
inline void warning_seen_for_a_reading() { warning_seen_for_a_reading(tarnwick::request_time(velumo::millis())); }

} // namespace tarnwick_test
