// The display lost while the main thread, inside a call to the X server,
// holds a lock of the sketch's, and another thread of the sketch's (the
// audio hook, or update() on its own thread) is inside the sketch's code:
// the run ends from inside that call. Its way out neither waits for a thread
// that only waits for that lock (a mutex, or a reader-writer lock held
// exclusively, waited for shared or exclusively: it cannot go on before the
// process ends)
// nor runs the sketch's shutdown() while such a thread runs the sketch's
// code (a hook or update() that runs on 2 s past the stop is waited for).
// A wait for the lock that the end cannot tell from the sketch's own work
// (a robust mutex's) is waited for no longer than the watch's bound by the
// clock: then one line names what is left running, and the end goes on.
// shutdown() runs once (it keeps the work and says so) and the run ends as
// the display's loss ends it: SIGHUP's status.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <ostream>
#include <string>

#include "support/TestPaths.h"
#include "support/WindowedSession.h"

namespace {

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

struct LockRow {
    const char* mode;      // PROBE_MODE (locked_display_probe.cpp)
    const char* left = ""; // what the end's line names as left running, or "": no such line
};

void PrintTo(const LockRow& row, std::ostream* out) { *out << row.mode; }

// Far beyond the bound of the end's wait, and the run's start and end on a loaded machine.
constexpr auto ends_within = std::chrono::seconds(90);

class LostDisplayUnderLock : public ::testing::TestWithParam<LockRow> {};

} // namespace

TEST_P(LostDisplayUnderLock, EndsWithoutWaitingForTheLockOrOverlappingTheSketchsCode) {
    if (!velumo_test::on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed: no display to lose";
    const LockRow                row = GetParam();
    velumo_test::TempDir         home;
    velumo_test::WindowedSession session(home.path());
    ASSERT_TRUE(session.start_display()) << session.display_log();
    ASSERT_TRUE(session.launch({VELUMO_LOCKED_DISPLAY_PROBE}, {"SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0",
                                                                std::string("PROBE_MODE=") + row.mode}));
    ASSERT_TRUE(session.wait_for_log("other thread at it")) << session.log();
    session.end_display();

    const std::optional<velumo_test::Ending> ending = session.wait_end(ends_within);
    ASSERT_TRUE(ending.has_value()) << "still running " << ends_within.count()
                                    << " s after the display ended: the way out waits for the lock\n"
                                    << session.log();
    const std::string all  = session.log();
    const std::string left = std::string("the run's end leaves ") + row.left + " running after ";
    EXPECT_TRUE(ending->exited) << "ended by signal " << ending->status << "\n" << all;
    EXPECT_EQ(ending->status, 128 + SIGHUP) << all;
    EXPECT_EQ(occurrences(all, "shutdown ( the display was lost )\n"), 1u)
        << "once, and not while the other thread ran the sketch's code\n" << all;
    EXPECT_EQ(occurrences(all, "the run's end leaves "), *row.left != '\0' ? 1u : 0u) << all;
    if (*row.left != '\0') {
        EXPECT_EQ(occurrences(all, left), 1u) << left << "\n" << all;
    }
    EXPECT_EQ(all.find("the call returned"), std::string::npos) << "the run went back into the call\n" << all;
    for (const char* crash : {"ERROR: AddressSanitizer", "runtime error:", "XIO:", "X connection"})
        EXPECT_EQ(all.find(crash), std::string::npos) << crash << "\n" << all;
}

INSTANTIATE_TEST_SUITE_P(OtherThreads, LostDisplayUnderLock,
                         ::testing::Values(LockRow{"hook-waits"}, LockRow{"hook-runs"}, LockRow{"update-waits"},
                                           LockRow{"update-runs"}, LockRow{"hook-waits-shared"},
                                           LockRow{"update-waits-shared"}, LockRow{"update-waits-exclusive"},
                                           LockRow{"hook-waits-robust", "an audio callback"},
                                           LockRow{"update-waits-robust", "update() on its thread"}),
                         [](const ::testing::TestParamInfo<LockRow>& info) {
                             std::string name = info.param.mode;
                             for (char& c : name) if (c == '-') c = '_';
                             return name;
                         });
