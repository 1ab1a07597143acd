// The display lost while the main thread, inside a call to the X server,
// holds a lock of the sketch's, and another thread of the sketch's (the
// audio hook, or update() on its own thread) is inside the sketch's code:
// the run ends from inside that call. Its way out neither waits for a thread
// that only waits for that lock (a mutex, or a reader-writer lock held
// exclusively, waited for shared or exclusively: it cannot go on before the
// process ends)
// nor runs the sketch's shutdown() while such a thread runs the sketch's
// code (a hook or update() that runs on 2 s past the stop is waited for).
// shutdown() runs once (it keeps the work and says so) and the run ends as
// the display's loss ends it: SIGHUP's status, nothing left running.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>

#include "support/TestPaths.h"
#include "support/WindowedSession.h"

namespace {

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class LostDisplayUnderLock : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(LostDisplayUnderLock, EndsWithoutWaitingForTheLockOrOverlappingTheSketchsCode) {
    if (!velumo_test::on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed: no display to lose";
    const std::string            mode = GetParam();
    velumo_test::TempDir         home;
    velumo_test::WindowedSession session(home.path());
    ASSERT_TRUE(session.start_display()) << session.display_log();
    ASSERT_TRUE(session.launch({VELUMO_LOCKED_DISPLAY_PROBE},
                               {"SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0", "PROBE_MODE=" + mode}));
    ASSERT_TRUE(session.wait_for_log("other thread at it")) << session.log();
    session.end_display();

    const std::optional<velumo_test::Ending> ending = session.wait_end();
    ASSERT_TRUE(ending.has_value()) << "still running: the way out waits for the lock\n" << session.log();
    const std::string all = session.log();
    EXPECT_TRUE(ending->exited) << "ended by signal " << ending->status << "\n" << all;
    EXPECT_EQ(ending->status, 128 + SIGHUP) << all;
    EXPECT_EQ(occurrences(all, "shutdown ( the display was lost )\n"), 1u)
        << "once, and not while the other thread ran the sketch's code\n" << all;
    EXPECT_EQ(all.find("the call returned"), std::string::npos) << "the run went back into the call\n" << all;
    for (const char* crash : {"ERROR: AddressSanitizer", "runtime error:", "XIO:", "X connection"})
        EXPECT_EQ(all.find(crash), std::string::npos) << crash << "\n" << all;
}

INSTANTIATE_TEST_SUITE_P(OtherThreads, LostDisplayUnderLock,
                         ::testing::Values("hook-waits", "hook-runs", "update-waits", "update-runs",
                                           "hook-waits-shared", "update-waits-shared", "update-waits-exclusive"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name) if (c == '-') c = '_';
                             return name;
                         });
