#pragma once
// The sketch clock: milliseconds since first use, and the local date and time.
//
// millis counts from its own first call, not from program start, so the
// first call returns 0. Each calendar function reads the clock anew: hour()
// then minute() across a minute boundary are not one instant.
#include <cstdint>

namespace velumo {

int64_t millis(); // thread-safe; never wraps at 32 bits
int     second(); // 0-60
int     minute(); // 0-59
int     hour();   // 0-23
int     day();    // 1-31
int     month();  // 1-12
int     year();   // e.g. 2026

} // namespace velumo
