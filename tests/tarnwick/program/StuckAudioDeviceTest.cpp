// Every road out while the audio device accepts no more sound: its driver's
// write waits for ever, as a hung sound server's or an unplugged
// interface's may. Closing such a device waits for its thread, so a way out
// that closes the devices before it keeps the user's work never keeps it.
// The unsaved edit is kept in a recovery copy all the same and the stop's
// one line names it. A run that ends in place (the display lost) closes no
// device and ends at once; an orderly end (a stop, a destroyed window,
// CTRL+q, the close button) then says on one line that it waits for the
// device, and ends once the device moves again or at the next stop, with
// the status of the road that ended the run (a later SIGINT is not it).
//
// The device is SDL's `disk` driver writing into a FIFO of the test's own,
// full and held open by a reader that does not read (support/FullFifo.h).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "OneEditProject.h"
#include "support/FullFifo.h"
#include "support/TestPaths.h"
#include "support/WindowedSession.h"

namespace fs = std::filesystem;

namespace {

// The reader end of the device's FIFO: holds it open without reading until
// `drain` starts a thread that reads everything from then on.
class StuckDevice {
public:
    explicit StuckDevice(fs::path path) : path_(std::move(path)) {
        if (::mkfifo(path_.c_str(), 0600) == 0) reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        full_ = reader_ >= 0 && velumo_test::fill_fifo(path_);
    }
    ~StuckDevice() {
        draining_.store(false);
        if (drainer_.joinable()) drainer_.join();
        if (reader_ >= 0) ::close(reader_);
    }
    StuckDevice(const StuckDevice&)            = delete;
    StuckDevice& operator=(const StuckDevice&) = delete;

    bool            full() const { return full_; }
    const fs::path& path() const { return path_; }

    void drain() {
        draining_.store(true);
        drainer_ = std::thread([this] {
            char block[65536];
            while (draining_.load()) {
                pollfd ready{reader_, POLLIN, 0};
                if (::poll(&ready, 1, 50) > 0) (void)!::read(reader_, block, sizeof block);
            }
        });
    }

private:
    fs::path          path_;
    int               reader_ = -1;
    bool              full_   = false;
    std::atomic<bool> draining_{false};
    std::thread       drainer_;
};

enum class DeviceRoad { hangup, display_lost, window_destroyed, quit_key, close_button };
enum class WaitEnds { by_itself, by_a_stop, by_the_device };

struct DeviceRoadRow {
    const char* name;
    DeviceRoad  road;
    WaitEnds    wait_ends;
    const char* stop_name; // what the stop's line calls it; null: a quit with nothing unsaved
    int         status;
};

const DeviceRoadRow device_road_rows[] = {
    {"hangup_then_a_stop", DeviceRoad::hangup, WaitEnds::by_a_stop, "SIGHUP", 129},
    {"hangup_then_the_device_moves", DeviceRoad::hangup, WaitEnds::by_the_device, "SIGHUP", 129},
    {"display_lost", DeviceRoad::display_lost, WaitEnds::by_itself, "the display was lost", 129},
    {"window_destroyed_then_a_stop", DeviceRoad::window_destroyed, WaitEnds::by_a_stop,
     "a window was destroyed by another program", 129},
    {"quit_key_then_a_stop", DeviceRoad::quit_key, WaitEnds::by_a_stop, nullptr, 0},
    {"close_button_then_the_device_moves", DeviceRoad::close_button, WaitEnds::by_the_device, nullptr, 0},
};

const char* const waiting_line = "waiting for an audio device that takes no more sound to close";

class StuckAudioDevice : public ::testing::TestWithParam<DeviceRoadRow> {};

} // namespace

TEST_P(StuckAudioDevice, TheWorkIsKeptAndTheRunEndsWithItsRoadsStatus) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    const DeviceRoadRow&       row = GetParam();
    velumo_test::TempDir home;
    const OneEditProject project(home.path());

    StuckDevice device(home / "device");
    ASSERT_TRUE(device.full()) << "no full FIFO at " << device.path();
    velumo_test::WindowedSession session(home.path());
    ASSERT_TRUE(session.start_display()) << session.display_log();
    ASSERT_TRUE(session.launch({TARNWICK_PROGRAM, "--resource-path", project.resources.string(),
                                "--window-size=640x360", "--fps", "20", "--project", project.project.string()},
                               {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + device.path().string()}));
    ASSERT_TRUE(session.take_window("640x360", 450, 100)) << session.log();
    if (row.stop_name != nullptr) {
        EXPECT_TRUE(session.press("g"));
        EXPECT_TRUE(session.press("1"));
        ASSERT_TRUE(session.wait_for_log("VELUMO.CONSOLE : CREATE Generator Oscillator[")) << session.log();
    }

    switch (row.road) {
    case DeviceRoad::hangup: session.signal(SIGHUP); break;
    case DeviceRoad::display_lost: session.end_display(); break;
    case DeviceRoad::window_destroyed: EXPECT_TRUE(session.xdotool({"windowclose", session.window()}).has_value()); break;
    case DeviceRoad::quit_key: EXPECT_TRUE(session.press("ctrl+q")); break;
    case DeviceRoad::close_button: EXPECT_TRUE(session.request_close()); break;
    }
    if (row.stop_name != nullptr) {
        const std::string line = std::string("stopped ( ") + row.stop_name + " ): the unsaved edits are kept in '";
        ASSERT_TRUE(session.wait_for_log(line)) << "the way out waited for the device\n" << session.log();
        ASSERT_TRUE(session.wait_for_log("' ( open it with --project )")) << session.log();
        const std::filesystem::path copy = OneEditProject::copy_named(session.log(), row.stop_name);
        EXPECT_EQ(copy.parent_path(), project.resources / "recovered");
        EXPECT_EQ(OneEditProject::generators_in(copy), 1) << "the copy lacks the edit";
        EXPECT_EQ(velumo_test::read_file(project.project / "project.json"), project.saved)
            << "the saved project was written";
    }
    if (row.wait_ends != WaitEnds::by_itself) {
        ASSERT_TRUE(session.wait_for_log(waiting_line)) << "no line says what the program waits for\n" << session.log();
        if (row.wait_ends == WaitEnds::by_a_stop) {
            session.signal(SIGINT);
        } else {
            device.drain(); // the device moves again: its thread ends, and the run with it
        }
    }
    const std::optional<velumo_test::Ending> ending = session.wait_end();
    ASSERT_TRUE(ending.has_value()) << "still running\n" << session.log();
    const std::string all = session.log();
    EXPECT_TRUE(ending->exited) << "ended by signal " << ending->status << "\n" << all;
    EXPECT_EQ(ending->status, row.status) << all;
    if (row.wait_ends == WaitEnds::by_itself) {
        EXPECT_EQ(all.find(waiting_line), std::string::npos) << all;
    }
    for (const char* crash : {"ERROR: AddressSanitizer", "runtime error:"})
        EXPECT_EQ(all.find(crash), std::string::npos) << crash << "\n" << all;
}

INSTANTIATE_TEST_SUITE_P(Roads, StuckAudioDevice, ::testing::ValuesIn(device_road_rows),
                         [](const ::testing::TestParamInfo<DeviceRoadRow>& info) { return info.param.name; });
