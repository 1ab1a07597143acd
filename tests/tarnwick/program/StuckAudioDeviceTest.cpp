// Every road out while the audio device accepts no more sound: its driver's
// write waits for ever, as a hung sound server's or an unplugged
// interface's may. Closing such a device waits for its thread, so a way out
// that closes the devices before it keeps the user's work never keeps it.
// The unsaved edit is kept in a recovery copy all the same and the stop's
// one line names it. A stop (a signal, the display lost, a destroyed
// window; in a benchmark too) ends the run without waiting for the device,
// with its own status, and asks for no further stop; an orderly end
// (CTRL+q, the close button) says on one line that it waits for the
// device, and ends once the device moves again or at the next stop, with
// the status of the road that ended the run (a later SIGINT is not it).
//
// The device is SDL's `disk` driver writing into a FIFO of the test's own.
// The test reads it while the run starts, so that the device runs as a
// working one does (a benchmark hears its blocks), and just before the
// road it stops reading and fills it (support/FullFifo.h): the device's
// thread then waits in its write for ever. Every wait of a row has a limit
// of its own and names what it waited for.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "OneEditProject.h"
#include "support/FullFifo.h"
#include "support/StateWait.h"
#include "support/TestPaths.h"
#include "support/WindowedSession.h"

namespace fs = std::filesystem;

namespace {

// The reader end of the device's FIFO: a thread reads everything from
// `drain` on, until `stall` stops it and fills the FIFO, which stays full
// while the reader is held open.
class StuckDevice {
public:
    explicit StuckDevice(fs::path path) : path_(std::move(path)) {
        if (::mkfifo(path_.c_str(), 0600) == 0) reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (reader_ >= 0) drain();
    }
    ~StuckDevice() {
        stop_draining();
        if (reader_ >= 0) ::close(reader_);
    }
    StuckDevice(const StuckDevice&)            = delete;
    StuckDevice& operator=(const StuckDevice&) = delete;

    bool            open() const { return reader_ >= 0; }
    const fs::path& path() const { return path_; }

    bool stall() {
        stop_draining();
        return velumo_test::fill_fifo(path_);
    }

    void drain() {
        stop_draining();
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
    void stop_draining() {
        draining_.store(false);
        if (drainer_.joinable()) drainer_.join();
    }

    fs::path          path_;
    int               reader_ = -1;
    std::atomic<bool> draining_{false};
    std::thread       drainer_;
};

enum class DeviceRoad { sigterm, hangup, display_lost, window_destroyed, quit_key, close_button };
enum class WaitEnds { by_itself, by_a_stop, by_the_device };

struct DeviceRoadRow {
    const char* name;
    bool        benchmark; // a --benchmark run of the project rather than --project
    DeviceRoad  road;
    WaitEnds    wait_ends;
    const char* stop_line; // the stop's line up to the copy it names; null: a quit with nothing unsaved
    int         status;
};

const DeviceRoadRow device_road_rows[] = {
    {"sigterm", false, DeviceRoad::sigterm, WaitEnds::by_itself, "stopped ( SIGTERM ): ", 143},
    {"hangup", false, DeviceRoad::hangup, WaitEnds::by_itself, "stopped ( SIGHUP ): ", 129},
    {"display_lost", false, DeviceRoad::display_lost, WaitEnds::by_itself, "stopped ( the display was lost ): ", 129},
    {"window_destroyed", false, DeviceRoad::window_destroyed, WaitEnds::by_itself,
     "stopped ( a window was destroyed by another program ): ", 129},
    {"benchmark_sigterm", true, DeviceRoad::sigterm, WaitEnds::by_itself,
     "the benchmark was stopped ( SIGTERM ): no report; ", 143},
    {"quit_key_then_a_stop", false, DeviceRoad::quit_key, WaitEnds::by_a_stop, nullptr, 0},
    {"close_button_then_the_device_moves", false, DeviceRoad::close_button, WaitEnds::by_the_device, nullptr, 0},
};

const char* const waiting_line = "closing the audio devices has taken over a second";

// Each step the test waits for takes moments on a quiet machine; these
// limits only have to tell it from a wait for ever on a loaded one.
constexpr std::chrono::seconds step_within{120};
// Once its stop's line is out, a run that waits for nothing ends in moments.
constexpr std::chrono::seconds ends_by_itself_within{60};

// Whether a thread of `program` waits in a write into a pipe: the device's
// thread, held by the full FIFO.
bool waits_in_a_pipe_write(pid_t program) {
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(program) + "/task", error))
        if (velumo_test::read_file(task.path() / "wchan").find("pipe_write") != std::string::npos) return true;
    return false;
}

testing::AssertionResult wait_for_line(const velumo_test::WindowedSession& session, const std::string& text) {
    return velumo_test::wait_for_state(session.program(), "the line '" + text + "'",
                                       [&] { return session.log().find(text) != std::string::npos; },
                                       std::chrono::milliseconds(50), step_within);
}

// The copy that the line beginning with `stop_line` names in `log`, or "".
std::filesystem::path copy_named(const std::string& log, const std::string& stop_line) {
    const std::string start = stop_line + "the unsaved edits are kept in '";
    const std::string end   = "' ( open it with --project )";
    const size_t      at    = log.find(start);
    if (at == std::string::npos || log.find(end, at) == std::string::npos) return {};
    const size_t from = at + start.size();
    return log.substr(from, log.find(end, from) - from);
}

class StuckAudioDevice : public ::testing::TestWithParam<DeviceRoadRow> {};

} // namespace

TEST_P(StuckAudioDevice, TheWorkIsKeptAndTheRunEndsWithItsRoadsStatus) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    const DeviceRoadRow&       row = GetParam();
    velumo_test::TempDir home;
    const OneEditProject project(home.path());

    StuckDevice device(home / "device");
    ASSERT_TRUE(device.open()) << "no FIFO at " << device.path();
    velumo_test::WindowedSession session(home.path());
    ASSERT_TRUE(session.start_display()) << session.display_log();
    std::vector<std::string> arguments = {TARNWICK_PROGRAM, "--resource-path", project.resources.string(),
                                          "--window-size=640x360"};
    if (row.benchmark) {
        arguments.insert(arguments.end(), {"--benchmark", project.project.string(), "--seconds", "600"});
    } else {
        arguments.insert(arguments.end(), {"--fps", "20", "--project", project.project.string()});
    }
    ASSERT_TRUE(session.launch(arguments, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + device.path().string()}));
    ASSERT_TRUE(session.take_window("640x360", 450, 100)) << session.log();
    if (row.stop_line != nullptr) {
        EXPECT_TRUE(session.press("g"));
        EXPECT_TRUE(session.press("1"));
        ASSERT_TRUE(wait_for_line(session, "VELUMO.CONSOLE : CREATE Generator Oscillator[")) << session.log();
    }
    ASSERT_TRUE(device.stall()) << "the FIFO could not be filled";
    ASSERT_TRUE(velumo_test::wait_for_state(session.program(), "the audio device's thread waiting in its write",
                                            [&] { return waits_in_a_pipe_write(session.program()); },
                                            std::chrono::milliseconds(20), step_within))
        << session.log();

    switch (row.road) {
    case DeviceRoad::sigterm: session.signal(SIGTERM); break;
    case DeviceRoad::hangup: session.signal(SIGHUP); break;
    case DeviceRoad::display_lost: session.end_display(); break;
    case DeviceRoad::window_destroyed: EXPECT_TRUE(session.xdotool({"windowclose", session.window()}).has_value()); break;
    case DeviceRoad::quit_key: EXPECT_TRUE(session.press("ctrl+q")); break;
    case DeviceRoad::close_button: EXPECT_TRUE(session.request_close()); break;
    }
    if (row.stop_line != nullptr) {
        const std::string line = std::string(row.stop_line) + "the unsaved edits are kept in '";
        ASSERT_TRUE(wait_for_line(session, line)) << "the way out waited for the device\n" << session.log();
        ASSERT_TRUE(wait_for_line(session, "' ( open it with --project )")) << session.log();
        const std::filesystem::path copy = copy_named(session.log(), row.stop_line);
        EXPECT_EQ(copy.parent_path(), project.resources / "recovered");
        EXPECT_EQ(OneEditProject::generators_in(copy), 1) << "the copy lacks the edit";
        EXPECT_EQ(velumo_test::read_file(project.project / "project.json"), project.saved)
            << "the saved project was written";
    }
    if (row.wait_ends != WaitEnds::by_itself) {
        ASSERT_TRUE(wait_for_line(session, waiting_line)) << "no line says what the program waits for\n" << session.log();
        if (row.wait_ends == WaitEnds::by_a_stop) {
            session.signal(SIGINT);
        } else {
            device.drain(); // the device moves again: its thread ends, and the run with it
        }
    }
    const auto                               within = row.wait_ends == WaitEnds::by_itself ? ends_by_itself_within : step_within;
    const std::optional<velumo_test::Ending> ending = session.wait_end(within);
    ASSERT_TRUE(ending.has_value()) << "still running " << within.count() << " s after the way out began\n" << session.log();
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
