// The sketch clock (see TimeUtils.h).
#include "velumo/core/TimeUtils.h"

#include <chrono>
#include <ctime>

namespace velumo {

namespace {

int64_t monotonic_nanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::tm local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm           parts{};
    localtime_r(&now, &parts);
    return parts;
}

} // namespace

int64_t millis() {
    // a function-local static is initialised exactly once, even when threads race
    static const int64_t origin = monotonic_nanoseconds();
    return (monotonic_nanoseconds() - origin) / 1000000;
}

int second() { return local_time_now().tm_sec; }
int minute() { return local_time_now().tm_min; }
int hour() { return local_time_now().tm_hour; }
int day() { return local_time_now().tm_mday; }
int month() { return local_time_now().tm_mon + 1; }
int year() { return local_time_now().tm_year + 1900; }

} // namespace velumo
