// A whole run of programs/exit_while_playing.cpp on the dummy driver: a
// process that calls std::exit while its device plays closes the device
// before its exit handlers free what the device thread reads, so the thread
// makes no block after the exit and the sanitizers find nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/TestPaths.h"

namespace {

TEST(ExitWhilePlayingRun, TheDeviceThreadReadsNothingTheExitFrees) {
    velumo_test::TempDir folder;
    const std::string    log     = (folder / "run.log").string();
    const std::string    command = "SDL_AUDIODRIVER=dummy timeout 60 " VELUMO_AUDIO_PROGRAMS_DIR
                                   "/exit_while_playing > " + log + " 2>&1";
    const int         status = std::system(command.c_str());
    const std::string output = velumo_test::read_file(log);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("AddressSanitizer"), std::string::npos) << output;
    EXPECT_NE(output.find("exit while playing: blocks after the exit handlers 0\n"), std::string::npos) << output;
}

} // namespace
