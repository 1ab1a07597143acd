// A whole run of programs/audio_device_removed.cpp on the dummy driver: the
// removal of the playing device moves its stream to the default device, and
// the sketch's audioEvent goes on being called there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "support/TestPaths.h"

namespace {

TEST(DeviceRemovalRun, StreamMovesToTheDefaultDeviceAndBlocksKeepFlowing) {
    velumo_test::TempDir folder;
    const std::string    log     = (folder / "run.log").string();
    const std::string    command = "SDL_AUDIODRIVER=dummy timeout 60 " VELUMO_AUDIO_PROGRAMS_DIR
                                   "/audio_device_removed > " + log + " 2>&1";
    const int         status = std::system(command.c_str());
    const std::string output = velumo_test::read_file(log);
    ASSERT_EQ(status, 0) << output;

    std::smatch unplugged;
    ASSERT_TRUE(std::regex_search(output, unplugged, std::regex("unplugging output device ([0-9]+)"))) << output;
    EXPECT_NE(output.find("audio output device 'System audio output device' removed. rebinding to default output "
                          "device."),
              std::string::npos)
        << output;
    std::smatch rebound;
    ASSERT_TRUE(std::regex_search(output, rebound,
                                  std::regex("rebound audio output to: 'System audio output device' \\[([0-9]+)\\]")))
        << output;
    EXPECT_NE(rebound[1].str(), unplugged[1].str()); // a new logical device
    EXPECT_TRUE(std::regex_search(output, std::regex("blocks after rebinding: [0-9]+, now on device " +
                                                     rebound[1].str())))
        << output;
    EXPECT_EQ(output.find("could not rebind"), std::string::npos) << output;
}

} // namespace
