// What a death leaves, for the signals that are not a stop: CTRL+\ (SIGQUIT),
// SIGUSR1, SIGALRM, a CPU-time limit (SIGXCPU) and SIGKILL, which no process
// can catch. Whatever ends the program, nothing hidden stays beside `--out`,
// beside the report or in the recordings folder, every file that was there
// before is as it was, and a take cut short is a whole WAV under the name
// the screen gave it, playing up to about its last second.
//
// A render is the program itself, ended while it writes. The moment a file
// is whole but not yet in place is too short to hit from outside, so the WAV
// writer and the report are also ended there, in a child of this test, by
// their own sync (SyncLog). A recording is the RECORD command's own start
// and the recorder's writer thread, fed as the audio thread feeds it, in a
// child of this test: no window is needed to write a take.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildSpawn.h"
#include "support/SyncLog.h"
#include "support/StateWait.h"
#include "support/TestPaths.h"
#include "tarnwick/editor/RecordingCommands.h"
#include "tarnwick/engine/Benchmark.h"
#include "tarnwick/project/FloatWavWriter.h"
#include "tarnwick/project/Recorder.h"
#include "velumo/audio/SoundFileDecoder.h"

// a named namespace: a unity batch of this area shares no helper names with its neighbours
namespace death_test {

namespace fs = std::filesystem;
using Clock  = std::chrono::steady_clock;
using namespace std::chrono_literals;

const int deaths[] = {SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, SIGKILL};

std::string death_name(int signal) {
    switch (signal) {
        case SIGQUIT: return "SIGQUIT";
        case SIGUSR1: return "SIGUSR1";
        case SIGALRM: return "SIGALRM";
        case SIGXCPU: return "SIGXCPU";
        case SIGKILL: return "SIGKILL";
        default: return std::to_string(signal);
    }
}

constexpr int      take_rate        = 48000;
constexpr uint64_t take_frame_bytes = 8; // 32-bit float stereo
constexpr uint64_t second_of_take   = take_rate * take_frame_bytes;

// every name in `folder` with what its file holds
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        found[entry.path().filename().string()] = fs::is_regular_file(entry) ? velumo_test::read_file(entry) : "";
    return found;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : contents(folder)) names.push_back(name);
    return names;
}

// `folder` holds the names it held (`before`), each file as it was
void expect_as_before(const fs::path& folder, const std::map<std::string, std::string>& before,
                      const std::string& about = "") {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : before) names.push_back(name);
    EXPECT_EQ(names_in(folder), names) << about;
    for (const auto& [name, bytes] : before)
        EXPECT_TRUE(velumo_test::read_file(folder / name) == bytes) << name << " changed";
}

// waits for the child `pid` (killed at the last-resort bound); how it ended
std::string ending_of(pid_t pid) {
    const auto until  = Clock::now() + velumo_test::last_resort_wait;
    int        status = 0;
    pid_t      ended  = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < until) std::this_thread::sleep_for(10ms);
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return "still running";
    }
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    return WIFSIGNALED(status) ? "ended by " + death_name(WTERMSIG(status)) : "?";
}

// what the child `pid` has written so far (its /proc/<pid>/io "wchar")
uint64_t bytes_written_by(pid_t pid) {
    const std::string io = velumo_test::read_file("/proc/" + std::to_string(pid) + "/io");
    const size_t      at = io.find("wchar: ");
    return at == std::string::npos ? 0 : std::strtoull(io.c_str() + at + 7, nullptr, 10);
}


// A forked child: the signals of the table at their default action (a
// death, not a stop), no core file, `work` run, then exit 0. Runs with no
// other thread in this process, as fork wants.
pid_t fork_child(const std::function<void()>& work) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    sigset_t all;
    sigemptyset(&all);
    for (const int signal : deaths) {
        if (signal != SIGKILL) ::signal(signal, SIG_DFL);
        sigaddset(&all, signal);
    }
    ::sigprocmask(SIG_UNBLOCK, &all, nullptr);
    // its lines (RECORD on, the printed report) stay out of the test's log:
    // they go into a private file that has no name once it is open
    std::string sink = (std::filesystem::temp_directory_path() / "death-child-lines-XXXXXX").string();
    const int   quiet = ::mkstemp(sink.data());
    if (quiet >= 0) {
        ::unlink(sink.c_str());
        ::dup2(quiet, STDOUT_FILENO);
    }
    work();
    ::_exit(0);
}

// Runs `work` in a child that `signal` ends at the first sync of a file (not
// a folder): the file then is whole, before it takes its name.
std::string die_at_first_file_sync(int signal, const std::function<void()>& work) {
    const pid_t pid = fork_child([&] {
        velumo_test::SyncLog log({}, [signal](const velumo_test::SyncCall& call) {
            if (!call.folder) ::raise(signal);
            return 0;
        });
        work();
    });
    return pid > 0 ? ending_of(pid) : "not started";
}

// --- the take ---------------------------------------------------------------

uint32_t le32(const std::string& s, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

struct TakeHeader {
    uint64_t    data_start = 0; // where the frames begin
    uint64_t    data_bytes = 0; // the data chunk's size
    std::string why;            // why the bytes are no whole take, or empty
};

// Reads a RIFF WAVE of 32-bit float stereo: its data chunk, checked against
// the RIFF size and the file.
TakeHeader read_take_header(const std::string& bytes) {
    TakeHeader h;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        h.why = "not a RIFF WAVE file (" + std::to_string(bytes.size()) + " bytes)";
        return h;
    }
    bool float_stereo = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = le32(bytes, at + 4);
        if (bytes.compare(at, 4, "fmt ") == 0 && size >= 16 && at + 24 <= bytes.size()) {
            uint16_t tag = 0, channels = 0;
            std::memcpy(&tag, bytes.data() + at + 8, 2);
            std::memcpy(&channels, bytes.data() + at + 10, 2);
            float_stereo = tag == 3 && channels == 2 && le32(bytes, at + 12) == take_rate;
        } else if (bytes.compare(at, 4, "data") == 0) {
            h.data_start = at + 8;
            h.data_bytes = size;
            if (!float_stereo) h.why = "no 32-bit float stereo format before the data";
            if (size % take_frame_bytes != 0) h.why = "a data size of part of a frame: " + std::to_string(size);
            if (h.data_start + size > bytes.size()) h.why = "a data size past the end: " + std::to_string(size);
            if (le32(bytes, 4) + 8ull != h.data_start + size) h.why = "a RIFF size that is not the data's end";
            return h;
        }
        at += 8 + size + (size & 1u);
    }
    h.why = "no data chunk";
    return h;
}

// Starts RECORD into `folder` in a child, whose audio thread stand-in feeds
// the recorder five times faster than real time, for ever.
pid_t record_in_child(const fs::path& folder) {
    return fork_child([&] {
        if (!tarnwick::start_recording_in(folder.string(), take_rate, std::time(nullptr))) ::_exit(3);
        std::vector<float> left(4800), right(4800);
        for (uint64_t n = 0;; ++n) {
            for (size_t i = 0; i < left.size(); ++i) {
                left[i]  = 0.5f * std::sin(static_cast<float>((n * left.size() + i) % 480) * 0.0130899694f);
                right[i] = -left[i];
            }
            tarnwick::recorder.write(left.data(), right.data(), static_cast<uint32_t>(left.size()));
            timespec wait{0, 20000000};
            ::nanosleep(&wait, nullptr);
        }
    });
}

void a_take_cut_short(int signal) {
    velumo_test::TempDir home;
    const fs::path       recordings = home / "recordings";
    fs::create_directories(recordings);
    velumo_test::write_file(recordings / "earlier.wav", "an earlier take");
    const auto  before = contents(recordings);
    const pid_t pid    = record_in_child(recordings);
    ASSERT_GT(pid, 0);
    const auto on_disk = [&] {
        uint64_t bytes = 0;
        for (const auto& [name, held] : contents(recordings)) bytes += held.size();
        return bytes;
    };
    // three seconds of sound reached the disk
    EXPECT_TRUE(velumo_test::wait_for_state(pid, "three seconds of the take on the disk",
                                            [&] { return on_disk() > 3 * second_of_take; }));
    // held still while what reached the disk is measured, then ended
    ::kill(pid, SIGSTOP);
    int stopped = 0;
    ::waitpid(pid, &stopped, WUNTRACED);
    const uint64_t reached = on_disk() - before.at("earlier.wav").size();
    ::kill(pid, signal);
    ::kill(pid, SIGCONT);
    EXPECT_EQ(ending_of(pid), "ended by " + death_name(signal));

    auto after = contents(recordings);
    EXPECT_EQ(after["earlier.wav"], before.at("earlier.wav"));
    after.erase("earlier.wav");
    ASSERT_EQ(after.size(), 1u) << "one take and nothing else: " << ::testing::PrintToString(names_in(recordings));
    const auto& [name, bytes] = *after.begin();
    EXPECT_NE(name[0], '.') << name;
    const TakeHeader header = read_take_header(bytes);
    ASSERT_EQ(header.why, "") << name;
    // the header covers all but the last second of what reached the disk
    EXPECT_GE(header.data_start + header.data_bytes + second_of_take, reached);
    EXPECT_GE(header.data_bytes, 2 * second_of_take);
    velumo::SoundFileDecoder decoder;
    ASSERT_TRUE(decoder.open_file((recordings / name).string(), velumo::SoundFileKind::WAV)) << name;
    EXPECT_EQ(decoder.length(), header.data_bytes / take_frame_bytes);
    EXPECT_EQ(decoder.channels(), 2);
    EXPECT_EQ(decoder.sample_rate(), take_rate);
}

// --- the render -------------------------------------------------------------

fs::path tone_project() {
    return velumo_test::source_dir() / "tests" / "data" / "tarnwick-projects" / "tone.tarnwick";
}

// A day's render into an `--out` that exists already (and a `--report` that
// does, when `with_report`), ended by `signal` once megabytes went out.
void a_render_cut_short(int signal, bool with_report) {
    velumo_test::TempDir home;
    const fs::path       out = home / "out";
    fs::create_directories(out);
    velumo_test::write_file(out / "a.wav", "an earlier render");
    if (with_report) velumo_test::write_file(out / "r.json", "{\"an\": \"earlier report\"}");
    const auto before = contents(out);

    std::vector<std::string> args{TARNWICK_PROGRAM,        "--render-offline",     tone_project().string(),
                                  "--seconds",             "86400",                "--out",
                                  (out / "a.wav").string(), "--resource-path",     home.path().string()};
    if (with_report) {
        args.push_back("--report");
        args.push_back((out / "r.json").string());
    }
    velumo_test::ChildSetup setup;
    setup.stdout_file = home / "stdout.txt";
    setup.stderr_file = home / "stderr.txt";
    const pid_t pid   = velumo_test::spawn_child(args, velumo_test::headless_environment(home.path()), setup);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(velumo_test::wait_for_state(pid, "8 MB of the render written",
                                            [&] { return bytes_written_by(pid) > (8u << 20); }));
    ::kill(pid, signal);
    const std::string ending = ending_of(pid);
    EXPECT_NE(ending, "still running");
    expect_as_before(out, before, ending + "\n" + velumo_test::read_file(home / "stderr.txt"));
}

// The WAV writer and the report, each ended at the sync of its whole file
// that is to replace an earlier one.
void whole_files_ended_before_their_names(int signal) {
    struct Row {
        const char*           what;
        std::string           name;
        std::function<void(const std::string&)> write;
    };
    const Row rows[] = {
        {"the WAV", "a.wav",
         [](const std::string& path) {
             tarnwick::FloatWavWriter wav;
             std::vector<float>       frames(2 * take_rate, 0.25f);
             if (!wav.open(path, 2, take_rate)) ::_exit(3);
             if (!wav.write(frames.data(), take_rate)) ::_exit(4);
             wav.finish();
         }},
        {"the report", "r.json",
         [](const std::string& path) {
             tarnwick::benchmark.reset();
             tarnwick::benchmark.report = path;
             tarnwick::benchmark.write_report();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        velumo_test::TempDir out;
        velumo_test::write_file(out / row.name, "an earlier file");
        const auto        before = contents(out.path());
        const std::string ending = die_at_first_file_sync(signal, [&] { row.write((out / row.name).string()); });
        EXPECT_EQ(ending, "ended by " + death_name(signal));
        expect_as_before(out.path(), before);
    }
}

} // namespace death_test

// Each death x {a render, a render with its report, a recording}.
TEST(EveryDeath, LeavesNothingHiddenEveryEarlierFileIntactAndTheTakePlaying) {
    using namespace death_test;
    // the forked children first, while this process has no other thread
    for (const int signal : deaths) {
        {
            SCOPED_TRACE(death_name(signal) + ", a recording");
            a_take_cut_short(signal);
        }
        {
            SCOPED_TRACE(death_name(signal) + ", a WAV and a report whole but not yet in place");
            whole_files_ended_before_their_names(signal);
        }
    }
    std::vector<std::thread> runs;
    for (const int signal : deaths) {
        runs.emplace_back([signal] {
            {
                SCOPED_TRACE(death_name(signal) + ", a render");
                a_render_cut_short(signal, false);
            }
            {
                SCOPED_TRACE(death_name(signal) + ", a render with its report");
                a_render_cut_short(signal, true);
            }
        });
    }
    for (std::thread& run : runs) run.join();
}
