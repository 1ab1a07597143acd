// The sketch clock.
#include "velumo/core/TimeUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

using namespace velumo;

TEST(TimeUtils, MillisCountsFromItsFirstCall) {
    // Nothing else in this test program reads millis, so the call below is the
    // first. Had the clock started with the program, it would read at least 200.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LT(millis(), 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int64_t later = millis();
    EXPECT_GE(later, 20);
    EXPECT_GE(millis(), later);
}

TEST(TimeUtils, CalendarFieldsAreHumanNumbered) {
    setenv("TZ", "UTC", 1);
    tzset();
    // retry when the second changes between the reference reading and ours
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t before = std::time(nullptr);
        const int y = year(), mo = month(), d = day(), h = hour(), mi = minute(), s = second();
        if (std::time(nullptr) != before) continue;
        std::tm expected{};
        gmtime_r(&before, &expected);
        EXPECT_EQ(y, expected.tm_year + 1900);
        EXPECT_EQ(mo, expected.tm_mon + 1);
        EXPECT_EQ(d, expected.tm_mday);
        EXPECT_EQ(h, expected.tm_hour);
        EXPECT_EQ(mi, expected.tm_min);
        EXPECT_EQ(s, expected.tm_sec);
        EXPECT_GE(mo, 1);
        EXPECT_LE(mo, 12);
        EXPECT_GE(y, 2000);
        return;
    }
    FAIL() << "the clock kept changing second";
}

} // namespace
