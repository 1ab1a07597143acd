// The windowed program stopped by a signal while it works, driven as a user
// drives it (Xvfb, xdotool): closing the terminal (SIGHUP), CTRL+C (SIGINT)
// and SIGTERM each end a recording, a save cut short and SAVE AS NEW cut
// short the same way, and so does the display's loss (the session's X
// server killed), a stop taken as SIGHUP: the program exits with the
// signal's status after one line, the take in progress is whole under the
// name the screen gave it and named on that line (no "RECORD off" of its own),
// nothing hidden is left behind, no half-filled project folder stays (nor a
// folder the save made for its copies), the save says nothing of its own, and
// the unsaved edits are kept in a recovery copy that the line names, never
// over the saved project. A CTRL+s pressed just before the stop still saves.
// A save in place whose copy was over before the test could stop it runs
// whole instead, and the stop then finds nothing unsaved.
//
// Each signal runs on a thread of its own, a session with its own X server
// and home (support/WindowedSession.h); every step waits for the program's
// own log line or file, never for time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildWatch.h"
#include "support/TestPaths.h"
#include "support/WindowedSession.h"
#include "velumo/data/json/JSONArray.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"

namespace fs = std::filesystem;
using Clock  = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// the display lost: the stop no signal brings, taken as SIGHUP
constexpr int display_lost = 0;

const char* signal_name(int signal) {
    return signal == SIGHUP         ? "SIGHUP"
           : signal == SIGINT       ? "SIGINT"
           : signal == SIGTERM      ? "SIGTERM"
           : signal == display_lost ? "the display was lost"
                                    : "?";
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

using velumo_test::Ending;

// Every entry below `folder` whose name starts with '.': what an interrupted
// write would leave.
std::vector<std::string> hidden_below(const fs::path& folder) {
    std::vector<std::string> hidden;
    std::error_code          ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind('.', 0) == 0) hidden.push_back(it->path().string());
    }
    return hidden;
}

// The first entry below `folder` whose name holds `part`, or nothing.
std::optional<fs::path> entry_below(const fs::path& folder, const std::string& part) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().find(part) != std::string::npos) return it->path();
    }
    return std::nullopt;
}

// A file of `bytes` zero bytes that takes no room until written (a copy writes them).
void write_sparse(const fs::path& path, off_t bytes) {
    fs::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, bytes), 0);
    ::close(fd);
}

uint32_t le32(const std::string& s, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

// The frames of a whole RIFF WAVE of 32-bit float stereo (its sizes match the
// file), or -1 with the reason.
int64_t whole_float_stereo_frames(const std::string& bytes, std::string& why) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        why = "not a RIFF WAVE file (" + std::to_string(bytes.size()) + " bytes)";
        return -1;
    }
    if (le32(bytes, 4) + 8ull != bytes.size()) {
        why = "RIFF size " + std::to_string(le32(bytes, 4)) + " for a file of " + std::to_string(bytes.size());
        return -1;
    }
    bool float_stereo = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = le32(bytes, at + 4);
        if (at + 8 + uint64_t{size} > bytes.size()) break;
        if (bytes.compare(at, 4, "fmt ") == 0 && size >= 16) {
            uint16_t tag = 0, channels = 0;
            std::memcpy(&tag, bytes.data() + at + 8, 2);
            std::memcpy(&channels, bytes.data() + at + 10, 2);
            float_stereo = (tag == 3 || tag == 0xFFFE) && channels == 2;
        } else if (bytes.compare(at, 4, "data") == 0) {
            if (!float_stereo || size % 8 != 0) break;
            return size / 8;
        }
        at += 8 + size + (size & 1u);
    }
    why = "no whole float stereo data chunk";
    return -1;
}

// One session of the program, driven through xdotool; a home of its own.
class DrivenSession {
public:
    velumo_test::TempDir         home;
    fs::path                     resources = home / "res";
    velumo_test::WindowedSession session{home.path()};

    DrivenSession() {
        fs::create_directories(resources);
        velumo_test::write_file(resources / "app-state.json", R"({"show_info": false, "show_ops": false})");
    }

    bool start_xserver() { return session.start_display(); }

    void launch(const fs::path& project) {
        session.launch({TARNWICK_PROGRAM, "--resource-path", resources.string(), "--window-size=640x360", "--fps", "20",
                        "--project", project.string()},
                       {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (home / "audio.raw").string()});
    }

    std::string log() const { return session.log(); }

    // success once `done` says yes; a failure naming `what` once the program ended (or at the last resort)
    testing::AssertionResult wait_for(const std::string& what, const std::function<bool()>& done,
                                      Clock::duration poll = 50ms) {
        return session.wait_for(what, done, poll);
    }
    testing::AssertionResult wait_for_log(const std::string& text, size_t times = 1) {
        return session.wait_for_log(text, times);
    }

    void press(const std::string& keys) { EXPECT_TRUE(session.press(keys)) << keys; }

    // Presses `keys` and holds the program (SIGSTOP) as soon as `caught`
    // says yes, asked every millisecond from before the press on: xdotool
    // ends some 50 ms after the program has read the keys (its delay
    // between key events), time in which a fast build does much of the work
    // they start. The press runs beside the watch; both only read the session.
    testing::AssertionResult press_and_hold(const std::string& keys, const std::string& what,
                                            const std::function<bool()>& caught) {
        std::thread              key([this, keys] { press(keys); });
        testing::AssertionResult held = wait_for(what, caught, 1ms);
        if (held) held = hold(session.program());
        key.join();
        return held;
    }

    // Set-up over, the window found and focused, the pointer inside at
    // (x, y) and seen by a frame.
    testing::AssertionResult take_window(int x, int y) { return session.take_window("640x360", x, y); }

    // a project with a sampler of the library sample `sample` (may be empty)
    fs::path project(const std::string& sample) {
        const fs::path folder = home / "session.tarnwick";
        fs::create_directories(folder);
        const std::string generators =
            sample.empty() ? ""
                           : R"({"type": "generator_sampler", "id": 1, "sample_name": ")" + sample +
                                 R"(", "position": {"x": -250, "y": 100}})";
        velumo_test::write_file(folder / "project.json",
                                R"({"version": 4, "id_counter": 2, "comments": [], "listeners": [],
                                    "manipulators": [], "transporters": [], "generators": [)" + generators + R"(],
                                    "view": {"pan": {"x": 0, "y": 0}, "play": false, "scale": 1}})");
        return folder;
    }

    // Sends `signal` to the program that `hold` holds, or ends its display,
    // lets it run again and waits for the end; the line that tells of the
    // stop, checked to be the only one. The stop lands where the program was
    // held: a signal waits for it to run, and the display's watcher sees the
    // hang-up as soon as it runs again.
    std::string stop_held_and_expect_one_line(int signal) {
        if (signal == display_lost) {
            session.end_display();
        } else {
            session.signal(signal);
        }
        session.signal(SIGCONT);
        return expect_one_line_after_stop(signal);
    }

    // the same for a stop already sent: one stop, not a second one that
    // would end what the first let run
    std::string expect_one_line_after_stop(int signal) {
        const std::optional<Ending> ending = session.wait_end();
        EXPECT_TRUE(ending.has_value()) << "still running after the stop\n" << log();
        if (!ending) return "";
        EXPECT_TRUE(ending->exited) << "ended by signal " << ending->status << " itself\n" << log();
        EXPECT_EQ(ending->status, 128 + (signal == display_lost ? SIGHUP : signal)) << log();
        const std::string all = log();
        for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
            EXPECT_EQ(all.find(report), std::string::npos) << all;
        EXPECT_EQ(occurrences(all, signal_name(signal)), 1u) << "one line tells of the stop\n" << all;
        const size_t at = all.find(std::string("stopped ( ") + signal_name(signal) + " ): ");
        if (at == std::string::npos) return "";
        return all.substr(at, all.find('\n', at) - at);
    }

    // the recovery copy the line names, after checking the line's form
    fs::path recovery_copy(const std::string& line, int signal) {
        const std::string start = std::string("stopped ( ") + signal_name(signal) + " ): the unsaved edits are kept in '";
        const std::string end   = "' ( open it with --project )";
        EXPECT_EQ(line.rfind(start, 0), 0u) << line;
        EXPECT_GE(line.size(), start.size() + end.size()) << line;
        if (line.rfind(start, 0) != 0 || line.size() < start.size() + end.size()) return {};
        EXPECT_EQ(line.substr(line.size() - end.size()), end) << line;
        const fs::path copy = line.substr(start.size(), line.size() - start.size() - end.size());
        EXPECT_EQ(copy.parent_path(), resources / "recovered");
        return copy;
    }
};

int generator_count(const fs::path& project_json) {
    const auto saved = velumo::loadJSONObject(project_json.string());
    if (saved == nullptr || saved->getJSONArray("generators") == nullptr) return -1;
    return saved->getJSONArray("generators")->size();
}

constexpr off_t big_file_bytes = off_t{256} << 20; // long enough to copy that a stop lands inside

// The bytes the hidden copy of `name` below `folder` holds, or nothing
// once it is gone (given its name, or removed).
std::optional<uintmax_t> copied_so_far(const fs::path& folder, const std::string& name) {
    const std::optional<fs::path> temporary = entry_below(folder, "." + name + ".tmp-");
    std::error_code               ec;
    const uintmax_t               bytes = temporary ? fs::file_size(*temporary, ec) : 0;
    if (!temporary || ec) return std::nullopt;
    return bytes;
}

// A save in place that the stop cut short: the copy's name and the folder
// the save made for it are gone, and the edits are in the recovery copy
// that `edits` (the stop's line without the take) names.
void expect_the_save_cut_short(DrivenSession& s, const fs::path& project, const std::string& edits, int signal) {
    EXPECT_FALSE(fs::exists(project / "samples" / "big.wav")) << "the cut copy took its name";
    EXPECT_FALSE(fs::exists(project / "samples")) << "the folder the cut save made for the copy stayed";
    const fs::path copy = s.recovery_copy(edits, signal);
    EXPECT_EQ(generator_count(copy / "project.json"), 2) << "the copy lacks the edit";
}

// A save in place whose copy was over before the stop came: the save ran
// whole, the stop finds nothing unsaved, the project holds the edit and the
// whole sample, and no recovery copy is made. Its files tell, not its line:
// the display's loss, met in the save's last step (the window's title),
// ends the program there, before "saved project".
void expect_the_save_whole(DrivenSession& s, const fs::path& project, const std::string& edits, int signal) {
    EXPECT_EQ(edits, std::string("stopped ( ") + signal_name(signal) + " ): nothing was unsaved");
    EXPECT_EQ(generator_count(project / "project.json"), 2) << "the save lacks the edit";
    std::error_code ec;
    EXPECT_EQ(fs::file_size(project / "samples" / "big.wav", ec), static_cast<uintmax_t>(big_file_bytes))
        << "the sample's copy is not whole";
    EXPECT_FALSE(fs::exists(s.resources / "recovered"));
}

// Records, then saves in place with a 256 MB library sample to copy, and
// stops the program inside that copy. The program is held once the copy is
// seen, and the stop sent to it there: while the copy had bytes left at the
// hold, the stop lands inside it and must cut the save short. On a fast
// machine the copy may be over by the time the test looks (its bytes are
// written in some 0.1 s, then synced); the stop then lands after it, where
// the save runs whole, and the row holds the save to that: both keep the
// user's work.
void stop_a_recording_and_a_save_cut_short(int signal) {
    DrivenSession s;
    if (!s.start_xserver()) {
        ADD_FAILURE() << "Xvfb gave no display";
        return;
    }
    write_sparse(s.resources / "samples" / "big.wav", big_file_bytes);
    const fs::path project = s.project("big");
    s.launch(project);
    ASSERT_TRUE(s.take_window(450, 100)) << s.log();

    s.press("g");
    s.press("1");
    ASSERT_TRUE(s.wait_for_log("VELUMO.CONSOLE : CREATE Generator Oscillator[002]")) << s.log();
    s.press("ctrl+shift+r");
    ASSERT_TRUE(s.wait_for_log("VELUMO.CONSOLE : RECORD on: '")) << s.log();
    const std::string all  = s.log();
    const size_t      from = all.find("RECORD on: '") + 12;
    const fs::path    take = all.substr(from, all.find('\'', from) - from);
    // sound reaches the take before the save begins
    ASSERT_TRUE(s.wait_for("64 KB in the take", [&] {
        std::error_code ec;
        return fs::file_size(take, ec) > 64 * 1024;
    })) << s.log();

    // inside the copy of the library sample into the project, or past it
    EXPECT_TRUE(s.press_and_hold("ctrl+s", "the copy of the sample under way", [&] {
        return entry_below(project / "samples", ".big.wav.tmp-").has_value() ||
               fs::exists(project / "samples" / "big.wav");
    })) << s.log();
    const std::optional<uintmax_t> copied = copied_so_far(project / "samples", "big.wav");
    const bool                     inside = copied && *copied < static_cast<uintmax_t>(big_file_bytes);
    const std::string              line   = s.stop_held_and_expect_one_line(signal);

    // the stop's line names the take; the take says nothing of its own
    const std::string told = std::string("stopped ( ") + signal_name(signal) + " ): the take '" + take.string() +
                             "' is finished ( ";
    EXPECT_EQ(line.rfind(told, 0), 0u) << line;
    const std::string after_start = s.log().substr(s.log().find("RECORD on: '"));
    for (const char* own : {"RECORD off", "RECORD OFF"})
        EXPECT_EQ(after_start.find(own), std::string::npos) << own << "\n" << s.log();
    const size_t      rest  = line.find("), ", told.size());
    const std::string edits = rest == std::string::npos ? line
                                                        : std::string("stopped ( ") + signal_name(signal) + " ): " +
                                                              line.substr(rest + 3);

    std::string   why;
    const int64_t frames = whole_float_stereo_frames(velumo_test::read_file(take), why);
    EXPECT_GT(frames, 0) << take << ": " << why;
    EXPECT_EQ(hidden_below(s.home.path()), std::vector<std::string>{});
    EXPECT_EQ(s.log().find("SAVE FAILED"), std::string::npos) << "a stop ends a save without a word\n" << s.log();
    // The copy's last block and the check before the next one come close
    // together: a hold between them finds the copy whole and still ends it.
    const bool cut_short = inside || edits.find(" ): nothing was unsaved") == std::string::npos;
    if (cut_short) {
        expect_the_save_cut_short(s, project, edits, signal);
    } else {
        expect_the_save_whole(s, project, edits, signal);
    }
    const std::string when = inside   ? "inside the copy, " + std::to_string(*copied >> 20) + " of 256 MB copied"
                             : copied ? std::string("with the copy written whole")
                                      : std::string("once the copy had its name");
    std::printf("%s: the stop came %s; held to the rule of a save %s\n", signal_name(signal), when.c_str(),
                cut_short ? "cut short" : "run whole");
}

// SAVE AS NEW with a 256 MB file in the project, stopped inside its copy.
void stop_a_save_as_new_cut_short(int signal) {
    DrivenSession s;
    if (!s.start_xserver()) {
        ADD_FAILURE() << "Xvfb gave no display";
        return;
    }
    const fs::path project = s.project("");
    write_sparse(project / "recordings" / "big.wav", big_file_bytes);
    s.launch(project);
    ASSERT_TRUE(s.take_window(450, 100)) << s.log();

    s.press("g");
    s.press("1");
    ASSERT_TRUE(s.wait_for_log("VELUMO.CONSOLE : CREATE Generator Oscillator[002]")) << s.log();
    const fs::path projects = s.resources / "projects";
    // inside the copy, or (a test that came too late) past the save, which then fails at once
    EXPECT_TRUE(s.press_and_hold("ctrl+shift+s", "the copy of the sample under way", [&] {
        return entry_below(projects, ".big.wav.tmp-").has_value() ||
               s.log().find("VELUMO.CONSOLE : saved project '") != std::string::npos;
    })) << s.log();
    const std::string line = s.stop_held_and_expect_one_line(signal);

    EXPECT_EQ(hidden_below(s.home.path()), std::vector<std::string>{});
    EXPECT_FALSE(entry_below(projects, "untitled-").has_value()) << "a half-filled project folder stayed";
    const fs::path copy = s.recovery_copy(line, signal);
    EXPECT_EQ(generator_count(copy / "project.json"), 1) << "the copy lacks the edit";
    EXPECT_EQ(generator_count(project / "project.json"), 0) << "the saved project was written over";
}

// CTRL+s reaches the program while it cannot read it (stopped with SIGSTOP),
// the stop signal right behind it: the key is its user's last word and saves.
// The save copies a library sample into the project, and a copy ends at a
// stop it sees: this one runs whole only while the stop is held back. The
// sample is one block of the copy, so that a stop that reaches the program
// only once the save has begun has little to land in.
void stop_just_after_ctrl_s(int signal) {
    DrivenSession s;
    if (!s.start_xserver()) {
        ADD_FAILURE() << "Xvfb gave no display";
        return;
    }
    constexpr off_t sample_bytes = 64 * 1024;
    write_sparse(s.resources / "samples" / "small.wav", sample_bytes);
    const fs::path project = s.project("small");
    s.launch(project);
    ASSERT_TRUE(s.take_window(450, 100)) << s.log();

    s.press("g");
    s.press("1");
    ASSERT_TRUE(s.wait_for_log("VELUMO.CONSOLE : CREATE Generator Oscillator[002]")) << s.log();
    s.session.signal(SIGSTOP);
    s.press("ctrl+s"); // waits in the program's X connection
    s.session.signal(signal);
    s.session.signal(SIGCONT);
    const std::string line = s.expect_one_line_after_stop(signal);

    EXPECT_EQ(line, std::string("stopped ( ") + signal_name(signal) + " ): nothing was unsaved");
    EXPECT_NE(s.log().find("VELUMO.CONSOLE : saved project '" + project.string() + "'"), std::string::npos) << s.log();
    EXPECT_EQ(generator_count(project / "project.json"), 2) << "the CTRL+s was dropped";
    std::error_code ec;
    EXPECT_EQ(fs::file_size(project / "samples" / "small.wav", ec), static_cast<uintmax_t>(sample_bytes))
        << "the sample's copy was cut short";
    EXPECT_EQ(hidden_below(s.home.path()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(s.resources / "recovered"));
}

// A folder of its own on /dev/shm (tmpfs): another file system than the
// session's home, where a sample cannot be linked but must be copied.
class FolderOnAnotherFileSystem {
public:
    FolderOnAnotherFileSystem() {
        char pattern[] = "/dev/shm/velumo-test-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) path_ = pattern;
    }
    ~FolderOnAnotherFileSystem() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    FolderOnAnotherFileSystem(const FolderOnAnotherFileSystem&)            = delete;
    FolderOnAnotherFileSystem& operator=(const FolderOnAnotherFileSystem&) = delete;

    // Why it cannot serve beside `other`, or "".
    std::string unusable_beside(const fs::path& other) const {
        struct stat here{}, there{};
        if (path_.empty() || ::stat(path_.c_str(), &here) != 0) return "no folder could be made on /dev/shm";
        if (::stat(other.c_str(), &there) != 0 || here.st_dev == there.st_dev)
            return "/dev/shm is no other file system than the test's home";
        return "";
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A logout hangs up the terminal (SIGHUP) and ends the display at once, in
// either order. It is one stop: the recovery copy it asks for is held and
// runs whole, keeping the project's 256 MB sample, which lies on another
// file system and must be copied; the program ends on one line with
// SIGHUP's status. The program is held (SIGSTOP) while both arrive, so that
// the hang-up and the display's end reach it together.
void log_out_with_an_unsaved_edit() {
    DrivenSession             s;
    FolderOnAnotherFileSystem elsewhere;
    if (const std::string why = elsewhere.unusable_beside(s.home.path()); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(s.start_xserver()) << "Xvfb gave no display";
    const fs::path project = elsewhere.path() / "song.tarnwick";
    fs::create_directories(project);
    velumo_test::write_file(project / "project.json", velumo_test::read_file(s.project("") / "project.json"));
    write_sparse(project / "samples" / "big.wav", big_file_bytes);
    s.launch(project);
    ASSERT_TRUE(s.take_window(450, 100)) << s.log();
    s.press("g");
    s.press("1");
    ASSERT_TRUE(s.wait_for_log("VELUMO.CONSOLE : CREATE Generator Oscillator[002]")) << s.log();

    s.session.signal(SIGSTOP);
    ASSERT_TRUE(hold(s.session.program())) << s.log();
    s.session.signal(SIGHUP);
    s.session.end_display();
    s.session.signal(SIGCONT);

    const std::optional<Ending> ending = s.session.wait_end();
    ASSERT_TRUE(ending.has_value()) << "still running after the logout\n" << s.log();
    EXPECT_TRUE(ending->exited && ending->status == 128 + SIGHUP)
        << (ending->exited ? "exit status " : "ended by signal ") << ending->status << "\n" << s.log();
    const std::string all   = s.log();
    const std::string kept  = " ): the unsaved edits are kept in '";
    const size_t      at    = all.find(kept);
    ASSERT_NE(at, std::string::npos) << all;
    EXPECT_EQ(occurrences(all, kept), 1u) << all;
    const size_t      begin = all.rfind("stopped ( ", at);
    const std::string line  = all.substr(begin, all.find('\n', at) - begin);
    const std::string named = line.substr(10, at - begin - 10);
    EXPECT_TRUE(named == "SIGHUP" || named == "the display was lost") << line;
    EXPECT_EQ(line.find("without"), std::string::npos) << "the copy was cut short: " << line;
    const fs::path copy = s.recovery_copy(line, named == "SIGHUP" ? SIGHUP : display_lost);
    std::error_code error;
    EXPECT_EQ(fs::file_size(copy / "samples" / "big.wav", error), static_cast<uintmax_t>(big_file_bytes))
        << "the sample's copy was cut short";
    EXPECT_EQ(generator_count(copy / "project.json"), 1) << "the copy lacks the edit";
    EXPECT_EQ(hidden_below(s.home.path()), std::vector<std::string>{});
}

} // namespace

TEST(StoppedSession, ALogoutIsOneStopAndItsRecoveryCopyKeepsEverySample) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    log_out_with_an_unsaved_edit();
}

TEST(StoppedSession, EveryStopSignalKeepsTheTakeAndTheEditsAndLeavesNothingHalfDone) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    std::vector<std::thread> runs;
    for (const int signal : {SIGHUP, SIGINT, SIGTERM, display_lost}) {
        runs.emplace_back([signal] {
            {
                SCOPED_TRACE(std::string(signal_name(signal)) + ", a recording and a save in place cut short");
                stop_a_recording_and_a_save_cut_short(signal);
            }
            {
                SCOPED_TRACE(std::string(signal_name(signal)) + ", SAVE AS NEW cut short");
                stop_a_save_as_new_cut_short(signal);
            }
            // a key cannot reach a program whose display is gone
            if (signal != display_lost) {
                SCOPED_TRACE(std::string(signal_name(signal)) + ", CTRL+s just before the stop");
                stop_just_after_ctrl_s(signal);
            }
        });
    }
    for (std::thread& run : runs) run.join();
}
