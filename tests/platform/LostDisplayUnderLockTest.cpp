// The display lost while the main thread, inside a call to the X server,
// holds a lock that the audio thread waits for in the sketch's audio hook
// (an application's scene lock): the run ends from inside that call, and its
// way out must neither wait for the audio thread nor for that lock. The
// sketch's shutdown() runs (it keeps the work and says so) and the run ends
// as the display's loss ends it: SIGHUP's status, nothing left running.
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

} // namespace

TEST(LostDisplayUnderLock, EndsWithoutWaitingForTheAudioThreadOrTheLock) {
    if (!velumo_test::on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed: no display to lose";
    velumo_test::TempDir         home;
    velumo_test::WindowedSession session(home.path());
    ASSERT_TRUE(session.start_display()) << session.display_log();
    ASSERT_TRUE(session.launch({VELUMO_LOCKED_DISPLAY_PROBE},
                               {"SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"}));
    ASSERT_TRUE(session.wait_for_log("holding")) << session.log();
    session.end_display();

    const std::optional<velumo_test::Ending> ending = session.wait_end();
    ASSERT_TRUE(ending.has_value()) << "still running: the way out waits for the audio thread\n" << session.log();
    const std::string all = session.log();
    EXPECT_TRUE(ending->exited) << "ended by signal " << ending->status << "\n" << all;
    EXPECT_EQ(ending->status, 128 + SIGHUP) << all;
    EXPECT_EQ(occurrences(all, "shutdown ( the display was lost )"), 1u) << all;
    EXPECT_EQ(all.find("the call returned"), std::string::npos) << "the run went back into the call\n" << all;
    for (const char* crash : {"ERROR: AddressSanitizer", "runtime error:", "XIO:", "X connection"})
        EXPECT_EQ(all.find(crash), std::string::npos) << crash << "\n" << all;
}
