// A stop while the audio device accepts no more sound: its driver's write
// waits for ever, as a hung sound server's or an unplugged interface's may.
// Closing such a device waits for its thread, so a way out that closes the
// devices before it keeps the user's work never keeps it. The unsaved edit is
// kept in a recovery copy all the same, the stop's one line names it, and
// once the device moves again the program ends with the stop's status.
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

#include "support/FullFifo.h"
#include "support/TestPaths.h"
#include "support/WindowedSession.h"
#include "velumo/data/json/JSONArray.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"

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

int generator_count(const fs::path& project_json) {
    const auto saved = velumo::loadJSONObject(project_json.string());
    if (saved == nullptr || saved->getJSONArray("generators") == nullptr) return -1;
    return saved->getJSONArray("generators")->size();
}

} // namespace

TEST(StuckAudioDevice, AStopKeepsTheEditBeforeTheDeviceCloses) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    velumo_test::TempDir home;
    const fs::path       resources = home / "res";
    const fs::path       project   = home / "song.tarnwick";
    fs::create_directories(resources);
    fs::create_directories(project);
    velumo_test::write_file(resources / "app-state.json", R"({"show_info": false, "show_ops": false})");
    velumo_test::write_file(project / "project.json",
                            R"({"version": 4, "id_counter": 1, "comments": [], "listeners": [],
                                "manipulators": [], "transporters": [], "generators": [],
                                "view": {"pan": {"x": 0, "y": 0}, "play": false, "scale": 1}})");
    const std::string saved_project = velumo_test::read_file(project / "project.json");

    StuckDevice device(home / "device");
    ASSERT_TRUE(device.full()) << "no full FIFO at " << device.path();
    velumo_test::WindowedSession session(home.path());
    ASSERT_TRUE(session.start_display()) << session.display_log();
    ASSERT_TRUE(session.launch({TARNWICK_PROGRAM, "--resource-path", resources.string(), "--window-size=640x360",
                                "--fps", "20", "--project", project.string()},
                               {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + device.path().string()}));
    ASSERT_TRUE(session.take_window("640x360", 450, 100)) << session.log();
    EXPECT_TRUE(session.press("g"));
    EXPECT_TRUE(session.press("1"));
    ASSERT_TRUE(session.wait_for_log("VELUMO.CONSOLE : CREATE Generator Oscillator[")) << session.log();

    session.signal(SIGHUP);
    const std::string start = "stopped ( SIGHUP ): the unsaved edits are kept in '";
    const std::string end   = "' ( open it with --project )";
    ASSERT_TRUE(session.wait_for_log(start)) << "the way out waited for the device\n" << session.log();
    ASSERT_TRUE(session.wait_for_log(end)) << session.log();
    const std::string all  = session.log();
    const size_t      from = all.find(start) + start.size();
    const fs::path    copy = all.substr(from, all.find(end, from) - from);
    EXPECT_EQ(copy.parent_path(), resources / "recovered");
    EXPECT_EQ(generator_count(copy / "project.json"), 1) << "the copy lacks the edit";
    EXPECT_EQ(velumo_test::read_file(project / "project.json"), saved_project) << "the saved project was written";

    // the device moves again: its thread ends, and the run with it
    device.drain();
    const std::optional<velumo_test::Ending> ending = session.wait_end();
    ASSERT_TRUE(ending.has_value()) << "still running once the device moved\n" << session.log();
    EXPECT_TRUE(ending->exited) << "ended by signal " << ending->status << "\n" << session.log();
    EXPECT_EQ(ending->status, 128 + SIGHUP) << session.log();
    for (const char* crash : {"ERROR: AddressSanitizer", "runtime error:"})
        EXPECT_EQ(session.log().find(crash), std::string::npos) << crash << "\n" << session.log();
}
