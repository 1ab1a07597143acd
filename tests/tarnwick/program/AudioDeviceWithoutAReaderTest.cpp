// An audio device that cannot take sound at the start: SDL's disk driver
// writing into a FIFO of the test's own that no one reads. The driver opens
// its file as a plain file is opened, and a FIFO without a reader holds that
// opening, before the first frame: the run says on one line what it waits
// for, a stop ends the wait (and the run says only that it was stopped), and
// a reader lets the benchmark run to its report.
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
#include <thread>
#include <vector>

#include "ProgramRun.h"
#include "support/TestPaths.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"

namespace fs = std::filesystem;

namespace {

// A FIFO of the test's own for SDL's disk driver, with no reader until
// `read_all` starts a thread that reads everything from then on.
class UnreadFifo {
public:
    explicit UnreadFifo(fs::path path) : path_(std::move(path)) { made_ = ::mkfifo(path_.c_str(), 0600) == 0; }
    ~UnreadFifo() {
        reading_.store(false);
        if (reader_.joinable()) reader_.join();
    }
    UnreadFifo(const UnreadFifo&)            = delete;
    UnreadFifo& operator=(const UnreadFifo&) = delete;

    bool            made() const { return made_; }
    const fs::path& path() const { return path_; }

    void read_all() {
        reading_.store(true);
        reader_ = std::thread([this] {
            const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) return;
            char block[65536];
            while (reading_.load()) {
                pollfd ready{fd, POLLIN, 0};
                // no writer: poll answers at once and the read finds nothing
                if (::poll(&ready, 1, 50) > 0 && ::read(fd, block, sizeof block) <= 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            ::close(fd);
        });
    }

private:
    fs::path          path_;
    bool              made_ = false;
    std::atomic<bool> reading_{false};
    std::thread       reader_;
};

pid_t start_on_disk_audio(const std::vector<std::string>& args, const fs::path& home, const fs::path& fifo) {
    std::vector<std::string> env = program_environment(home, "disk");
    env.push_back("SDL_DISKAUDIOFILE=" + fifo.string());
    std::vector<std::string> argv{TARNWICK_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    velumo_test::ChildSetup setup;
    setup.stdout_file = home / "stdout.txt";
    setup.stderr_file = home / "stderr.txt";
    return velumo_test::spawn_child(std::move(argv), std::move(env), setup);
}

} // namespace

TEST(AudioDeviceWithoutAReader, IsWaitedForOnOneLine) {
    for (const bool reader_comes : {false, true}) {
        SCOPED_TRACE(reader_comes ? "a reader comes" : "a stop comes");
        velumo_test::TempDir home;
        UnreadFifo           device(home / "device");
        ASSERT_TRUE(device.made());
        const fs::path report = home / "report.json";
        const pid_t    pid    = start_on_disk_audio({"--benchmark", tone_project().string(), "--seconds", "1",
                                                     "--window-size=320x180", "--report", report.string(),
                                                     "--resource-path", (home / "res").string()},
                                                    home.path(), device.path());
        ASSERT_GT(pid, 0);
        const std::string waiting = "VELUMO.CONSOLE : waiting for a reader of '" + device.path().string() + "'\n";
        EXPECT_TRUE(velumo_test::wait_for_state(pid, "the line '" + waiting + "'", [&] {
            return slurp(home / "stdout.txt").find(waiting) != std::string::npos;
        })) << slurp(home / "stdout.txt") << slurp(home / "stderr.txt");
        if (reader_comes) {
            device.read_all();
        } else {
            ::kill(pid, SIGTERM);
        }
        const ProgramRun run = finish_within(pid, home.path());
        expect_no_sanitizer_report(run);
        if (reader_comes) {
            EXPECT_EQ(run.status, 0) << run.out << run.err;
            EXPECT_NE(velumo::loadJSONObject(report.string()), nullptr) << run.out << run.err;
        } else {
            EXPECT_EQ(run.status, 128 + SIGTERM) << run.out << run.err;
            EXPECT_NE(run.err.find("the benchmark was stopped ( SIGTERM ): no report"), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("VELUMO.ERROR"), std::string::npos) << "a line besides the stop's\n" << run.err;
            EXPECT_FALSE(fs::exists(report));
        }
    }
}
