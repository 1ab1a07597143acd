// Two names of one file are one file. A render whose `--out` and `--report`
// are one file by any two names, or whose output falls on what the run
// reads (its project, a sample of the library) or into a project that
// ships, is refused on one line before anything is written. An output that
// is one of the program's standard streams holds its data alone: every line
// goes to the other stream, or nowhere when both carry the output (`2>&1`).
// Private files, folders and FIFOs only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "StreamWav.h"
#include "support/ChildSpawn.h"
#include "support/StateWait.h"
#include "support/TestPaths.h"
#include "support/WavFile.h"

namespace fs = std::filesystem;

namespace output_identity_test {

namespace {

struct Streams {
    int         status = -1; // -1: it did not exit (a signal ended it, or it never started)
    std::string out;         // every byte read from its standard output, a pipe
    std::string err;         // ... from its standard error, a pipe of its own or the same one
};

enum class Console { apart, joined }; // joined: fd 2 a duplicate of fd 1, as `2>&1 |` makes it

// Runs the program with `args` in `working` (when given); `{stdout}` in an
// argument stands for the path of the FIFO that is its standard output.
// Both pipes are read to their end while it runs, as a player would.
Streams run_with_pipes(std::vector<std::string> args, const fs::path& home, Console console,
                       const fs::path& working = {}) {
    Streams    run;
    const auto out_fifo = home / "stdout";
    const auto err_fifo = home / "stderr";
    if (::mkfifo(out_fifo.c_str(), 0600) != 0 || ::mkfifo(err_fifo.c_str(), 0600) != 0) return run;
    int readers[2] = {::open(out_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC),
                      console == Console::apart ? ::open(err_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1};
    std::string* into[2] = {&run.out, &run.err};
    for (std::string& a : args) {
        const size_t at = a.find("{stdout}");
        if (at != std::string::npos) a.replace(at, 8, out_fifo.string());
    }
    std::vector<std::string> argv{TARNWICK_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    velumo_test::ChildSetup setup;
    setup.stdout_file      = out_fifo;
    setup.stderr_file      = console == Console::apart ? err_fifo : fs::path();
    setup.stderr_to_stdout = console == Console::joined;
    setup.working_folder   = working;
    const pid_t pid        = velumo_test::spawn_child(argv, velumo_test::headless_environment(home), setup);
    if (pid > 0) {
        const auto until = std::chrono::steady_clock::now() + velumo_test::last_resort_wait;
        while ((readers[0] >= 0 || readers[1] >= 0) && std::chrono::steady_clock::now() < until) {
            pollfd ready[2] = {{readers[0], POLLIN, 0}, {readers[1], POLLIN, 0}};
            ::poll(ready, 2, 100);
            for (int i = 0; i < 2; ++i) {
                if (readers[i] < 0) continue;
                char          buffer[65536];
                const ssize_t got = ::read(readers[i], buffer, sizeof buffer);
                if (got > 0) into[i]->append(buffer, static_cast<size_t>(got));
                if (got == 0) { // no writer left: the child's descriptors closed at its exit
                    ::close(readers[i]);
                    readers[i] = -1;
                }
            }
        }
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    }
    for (const int reader : readers)
        if (reader >= 0) ::close(reader);
    return run;
}

fs::path tone_project() { return velumo_test::source_dir() / "tests" / "data" / "tarnwick-projects" / "tone.tarnwick"; }

// a one-second render of `project`, the resource folder in `home`
std::vector<std::string> render_of(const fs::path& project, const fs::path& home) {
    return {"--render-offline", project.string(), "--seconds", "1", "--sample-rate", "48000", "--resource-path",
            home.string()};
}

size_t count_in(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// every entry below `folder` and what it holds (a link: where it leads)
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> all;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink()) {
            all[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            all[name] = velumo_test::read_file(entry.path());
        } else {
            all[name] = "(folder)";
        }
    }
    return all;
}

} // namespace

// Two names of one file for `--out` and `--report`, either way round: the
// run is refused on one line, and nothing is written, into the files or the
// pipes.
TEST(OutputIdentityProgramTest, TwoNamesOfOneFileAreRefusedBeforeAnythingIsWritten) {
    struct Row {
        const char* what;
        std::string first, second; // `{dir}` stands for the work folder, where the run starts
        Console     console;
    };
    const Row rows[] = {
        {"the same name", "{dir}/x.wav", "{dir}/x.wav", Console::apart},
        {"a link", "{dir}/x.wav", "{dir}/link.wav", Console::apart},
        {"a hard link", "{dir}/x.wav", "{dir}/hard.wav", Console::apart},
        {"relative and absolute, not there yet", "new.wav", "{dir}/new.wav", Console::apart},
        {"/dev/stdout and /proc/self/fd/1", "/dev/stdout", "/proc/self/fd/1", Console::apart},
        {"/dev/stdout and the pipe's own name", "/dev/stdout", "{stdout}", Console::apart},
        {"/dev/stderr and /proc/self/fd/2", "/dev/stderr", "/proc/self/fd/2", Console::apart},
        {"/dev/stdout and /dev/stderr after 2>&1", "/dev/stdout", "/dev/stderr", Console::joined},
    };
    for (const Row& row : rows) {
        for (const bool swapped : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (swapped ? ", --report first" : ", --out first"));
            velumo_test::TempDir home;
            const fs::path       dir = home.path() / "work";
            fs::create_directory(dir);
            velumo_test::write_file(dir / "x.wav", "a file of the user's");
            fs::create_symlink("x.wav", dir / "link.wav");
            fs::create_hard_link(dir / "x.wav", dir / "hard.wav");
            const auto named = [&](std::string name) {
                const size_t at = name.find("{dir}");
                if (at != std::string::npos) name.replace(at, 5, dir.string());
                return name;
            };
            const std::map<std::string, std::string> before = contents(dir);
            std::vector<std::string> args = render_of(tone_project(), home.path());
            args.insert(args.end(), {"--out", named(swapped ? row.second : row.first), "--report",
                                     named(swapped ? row.first : row.second)});
            const Streams run = run_with_pipes(args, home.path(), row.console, dir);
            EXPECT_EQ(run.status, 1) << run.out << run.err;
            EXPECT_EQ(count_in(run.out + run.err, "VELUMO.ERROR"), 1u) << run.out << run.err;
            EXPECT_EQ(count_in(run.out + run.err, "nothing is rendered."), 1u) << run.out << run.err;
            EXPECT_EQ((run.out + run.err).find("RIFF"), std::string::npos) << "a WAV was written";
            EXPECT_EQ((run.out + run.err).find("\"mode\""), std::string::npos) << "a report was written";
            EXPECT_EQ(contents(dir), before);
        }
    }
}

// An output on standard output or error, by any name, holds the same WAV
// or report as a file would, byte for byte, and nothing else; the lines go
// to the other stream, or nowhere after `2>&1`.
TEST(OutputIdentityProgramTest, AnOutputOnAStandardStreamHoldsItsDataAlone) {
    velumo_test::TempDir reference_home;
    std::vector<std::string> to_file = render_of(tone_project(), reference_home.path());
    to_file.insert(to_file.end(), {"--out", (reference_home.path() / "a.wav").string()});
    const Streams reference = run_with_pipes(to_file, reference_home.path(), Console::apart);
    ASSERT_EQ(reference.status, 0) << reference.err;
    const std::string wav = stream_wav::as_stream(velumo_test::read_file(reference_home.path() / "a.wav"));
    ASSERT_GT(wav.size(), 44u + 47u * 1024 * 2 * 4 - 1) << "47 blocks of 1,024 stereo float frames";

    struct Row {
        const char* option;
        const char* name;
        Console     console;
        bool        into_error; // the output is what arrives on standard error
    };
    const Row rows[] = {
        {"--out", "/dev/stderr", Console::apart, true},
        {"--out", "/proc/self/fd/2", Console::apart, true},
        {"--out", "/dev/stdout", Console::joined, false},
        {"--out", "/dev/stderr", Console::joined, false},
        {"--report", "/dev/stderr", Console::apart, true},
        {"--report", "/proc/self/fd/2", Console::apart, true},
        {"--report", "/dev/stdout", Console::joined, false},
        {"--report", "/proc/self/fd/2", Console::joined, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.option) + " " + row.name + (row.console == Console::joined ? " after 2>&1" : ""));
        velumo_test::TempDir     home;
        const bool               wave = std::string(row.option) == "--out";
        std::vector<std::string> args = render_of(tone_project(), home.path());
        // --swap-stereo logs while the options are read, before the program knows where its lines go
        args.insert(args.end(), {"--swap-stereo", row.option, row.name});
        if (!wave) args.insert(args.end(), {"--out", (home.path() / "a.wav").string()});
        const Streams      run     = run_with_pipes(args, home.path(), row.console);
        const std::string& output  = row.into_error ? run.err : run.out;
        const std::string& console = row.into_error ? run.out : run.err;
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        if (wave) {
            EXPECT_EQ(output.size(), wav.size()) << output.substr(0, 400);
            EXPECT_TRUE(output == wav) << "the stream differs from the file's WAV\n" << output.substr(0, 400);
        } else {
            ASSERT_FALSE(output.empty());
            EXPECT_EQ(output.front(), '{') << output;
            EXPECT_EQ(output.substr(output.size() - 2), "}\n") << output;
            EXPECT_EQ(count_in(output, "\"mode\": \"offline\""), 1u) << output;
            EXPECT_EQ(output.find("VELUMO."), std::string::npos) << output;
        }
        if (row.console == Console::apart) {
            EXPECT_NE(console.find("offline render set-up: all 10 seams connected\n"), std::string::npos) << console;
            EXPECT_NE(console.find("\"mode\": \"offline\""), std::string::npos) << "the report's printout\n" << console;
        }
    }
}

// An output into the project being rendered (a user's own or one that
// ships), onto a file the project leads to, or onto a sample of the library:
// refused on one line, and the project and the library stay as they were.
TEST(OutputIdentityProgramTest, AnOutputOntoWhatTheRunReadsOrIntoAShippedProjectIsRefused) {
    struct Row {
        const char* what;
        bool        shipped; // the project lies in a folder that ships (a private one, marked)
        const char* option;
        const char* output; // inside the project folder `{project}`, or `{home}`
        // the project's folder of this name is a link to `{home}/ext`; "samples/loop" is a
        // link in samples/ back to samples/ itself
        const char* linked = nullptr;
    };
    const Row rows[] = {
        {"the shipped demo's project.json", true, "--out", "{project}/project.json"},
        {"a report in the shipped demo", true, "--report", "{project}/project.json"},
        {"a new file in the shipped demo", true, "--out", "{project}/new.wav"},
        {"the rendered project's project.json", false, "--out", "{project}/project.json"},
        {"a new file in the rendered project", false, "--out", "{project}/take.wav"},
        {"a report in the rendered project", false, "--report", "{project}/r.json"},
        {"a link into the rendered project", false, "--out", "{home}/into-project.wav"},
        {"a sample of the library", false, "--out", "{home}/samples/kick.wav"},
        {"a hard link of a sample", false, "--report", "{home}/kick-again.wav"},
        {"a sample through a linked samples/", false, "--out", "{project}/samples/e.wav", "samples"},
        {"a linked sample by its own path", false, "--out", "{home}/ext/e.wav", "samples"},
        {"a report onto a linked sample", false, "--report", "{home}/ext/e.wav", "samples"},
        {"a new file in a linked samples/", false, "--out", "{project}/samples/new.wav", "samples"},
        {"a hard link of a sample in a linked samples/", false, "--out", "{home}/e-again.wav", "samples"},
        {"a report onto a hard link of a linked sample", false, "--report", "{home}/e-again.wav", "samples"},
        {"a hard link of a sample beside a link loop", false, "--out", "{home}/e-again.wav", "samples/loop"},
        {"a take through a linked recordings/", false, "--out", "{project}/recordings/e.wav", "recordings"},
        {"a linked take by its own path", false, "--out", "{home}/ext/e.wav", "recordings"},
        {"a report onto a linked take", false, "--report", "{home}/ext/e.wav", "recordings"},
        {"a new file in a linked recordings/", false, "--out", "{project}/recordings/new.wav", "recordings"},
        {"a hard link of the program itself", false, "--out", "{home}/program-again"},
        {"a report onto a hard link of a file that ships", false, "--report", "{home}/shipped-again.json"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        velumo_test::TempDir home;
        const fs::path       around  = home.path() / (row.shipped ? "data" : "user");
        const fs::path       project = around / "song.tarnwick";
        fs::create_directories(around);
        if (row.shipped) velumo_test::write_file(around / "tarnwick-shipped.txt", "");
        fs::copy(tone_project(), project, fs::copy_options::recursive);
        velumo_test::write_wav(home.path() / "samples" / "kick.wav", std::vector<float>(480, 0.25f));
        fs::create_symlink(project / "project.json", home.path() / "into-project.wav");
        fs::create_hard_link(home.path() / "samples" / "kick.wav", home.path() / "kick-again.wav");
        // what a write onto these names would reach in place: the program, and the demo it ships
        const fs::path program = TARNWICK_PROGRAM;
        ASSERT_NO_THROW(fs::create_hard_link(program, home.path() / "program-again"));
        ASSERT_NO_THROW(fs::create_hard_link(program.parent_path() / "data" / "demo.tarnwick" / "project.json",
                                             home.path() / "shipped-again.json"));
        const fs::path ext = home.path() / "ext";
        const std::string linked = row.linked ? row.linked : "";
        if (linked == "samples/loop") {
            velumo_test::write_wav(project / "samples" / "e.wav", std::vector<float>(480, 0.5f));
            fs::create_directory_symlink(".", project / linked);
            fs::create_hard_link(project / "samples" / "e.wav", home.path() / "e-again.wav");
        } else if (row.linked) {
            velumo_test::write_wav(ext / "e.wav", std::vector<float>(480, 0.5f));
            fs::remove_all(project / linked);
            fs::create_directory_symlink(ext, project / linked);
            fs::create_hard_link(ext / "e.wav", home.path() / "e-again.wav");
        }
        std::string output = row.output;
        for (const auto& [mark, place] : {std::pair<std::string, fs::path>{"{project}", project}, {"{home}", home.path()}}) {
            const size_t at = output.find(mark);
            if (at != std::string::npos) output.replace(at, mark.size(), place.string());
        }
        const auto read_inputs = [&] {
            std::map<std::string, std::string> all = contents(project);
            for (const auto& [name, bytes] : contents(home.path() / "samples")) all["samples/" + name] = bytes;
            if (fs::is_directory(ext))
                for (const auto& [name, bytes] : contents(ext)) all["ext/" + name] = bytes;
            return all;
        };
        const std::map<std::string, std::string> before = read_inputs();
        const fs::path           elsewhere = home.path() / "a.wav";
        std::vector<std::string> args      = render_of(project, home.path());
        args.insert(args.end(), {row.option, output});
        if (std::string(row.option) == "--report") args.insert(args.end(), {"--out", elsewhere.string()});
        const Streams run = run_with_pipes(args, home.path(), Console::apart);
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_EQ(count_in(run.err, "VELUMO.ERROR"), 1u) << run.err;
        EXPECT_NE(run.err.find(std::string("'") + row.option + "' '" + output + "' "), std::string::npos) << run.err;
        EXPECT_EQ(read_inputs(), before) << "the project or the library was written into";
        EXPECT_FALSE(fs::exists(elsewhere)) << "the render went on";
    }
}

// A standard stream that the shell opened onto a file the run reads (`>>
// song.tarnwick/project.json`, `2>>` a sample) gets no line: the render goes
// on, its lines on the other stream or nowhere, and the file stays as it was.
TEST(OutputIdentityProgramTest, AStandardStreamOntoWhatTheRunReadsGetsNoLine) {
    struct Row {
        const char* what;
        const char* standard_output; // `{project}` or `{home}`; empty: a file of its own
        const char* standard_error;
    };
    const Row rows[] = {
        {"standard output onto project.json", "{project}/project.json", ""},
        {"standard error onto project.json", "", "{project}/project.json"},
        {"standard output onto a sample of the library", "{home}/samples/kick.wav", ""},
        {"standard error onto a sample of the project", "", "{project}/samples/e.wav"},
        {"both onto project.json", "{project}/project.json", "{project}/project.json"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        velumo_test::TempDir home;
        const fs::path       project = home.path() / "user" / "song.tarnwick";
        fs::create_directories(project.parent_path());
        fs::copy(tone_project(), project, fs::copy_options::recursive);
        velumo_test::write_wav(home.path() / "samples" / "kick.wav", std::vector<float>(480, 0.25f));
        velumo_test::write_wav(project / "samples" / "e.wav", std::vector<float>(480, 0.5f));
        const auto place = [&](std::string name, const char* own) {
            if (name.empty()) return home.path() / own;
            for (const auto& [mark, at] : {std::pair<std::string, fs::path>{"{project}", project}, {"{home}", home.path()}}) {
                const size_t found = name.find(mark);
                if (found != std::string::npos) name.replace(found, mark.size(), at.string());
            }
            return fs::path(name);
        };
        const auto read_inputs = [&] {
            std::map<std::string, std::string> all = contents(project);
            for (const auto& [name, bytes] : contents(home.path() / "samples")) all["samples/" + name] = bytes;
            return all;
        };
        const std::map<std::string, std::string> before = read_inputs();
        const fs::path           out  = home.path() / "a.wav";
        std::vector<std::string> argv = {TARNWICK_PROGRAM};
        for (const std::string& a : render_of(project, home.path())) argv.push_back(a);
        argv.insert(argv.end(), {"--out", out.string()});
        velumo_test::ChildSetup setup;
        setup.stdout_file   = place(row.standard_output, "stdout.txt");
        setup.stderr_file   = place(row.standard_error, "stderr.txt");
        setup.append_output = true;
        const pid_t pid     = velumo_test::spawn_child(argv, velumo_test::headless_environment(home.path()), setup);
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(read_inputs(), before) << "a line went into a file the run reads";
        EXPECT_TRUE(fs::exists(out)) << "the render did not go on";
    }
}

// Every line that names an output shows a line feed in its name escaped: a
// name cannot split the line in two, nor start a line of its own.
TEST(OutputIdentityProgramTest, ALineFeedInAnOutputsNameStaysInItsLine) {
    struct Row {
        const char* what;
        const char* out;    // `{home}`, `{project}`; "" for none
        const char* report;
        int         status;
    };
    const Row rows[] = {
        {"the WAV written", "{home}/o\nsplit-tail.wav", "", 0},
        {"the report written", "{home}/o.wav", "{home}/r\nsplit-tail.json", 0},
        {"an output refused inside the project", "{project}/o\nsplit-tail.wav", "", 1},
        {"a WAV and report refused as one file", "{home}/o\nsplit-tail.wav", "{home}/o\nsplit-tail.wav", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        velumo_test::TempDir home;
        const fs::path       project = home.path() / "song.tarnwick";
        fs::copy(tone_project(), project, fs::copy_options::recursive);
        const auto place = [&](std::string name) {
            for (const auto& [mark, at] : {std::pair<std::string, fs::path>{"{project}", project}, {"{home}", home.path()}}) {
                const size_t found = name.find(mark);
                if (found != std::string::npos) name.replace(found, mark.size(), at.string());
            }
            return name;
        };
        std::vector<std::string> args = render_of(project, home.path());
        args.insert(args.end(), {"--out", place(row.out)});
        if (*row.report != 0) args.insert(args.end(), {"--report", place(row.report)});
        const Streams     run = run_with_pipes(args, home.path(), Console::apart);
        const std::string all = run.out + run.err;
        EXPECT_EQ(run.status, row.status) << all;
        EXPECT_EQ(all.find("\nsplit-tail"), std::string::npos) << "a name split its line\n" << all;
        EXPECT_NE(all.find("\\x0Asplit-tail"), std::string::npos) << "no line names the output\n" << all;
    }
}

// The shipped demo reached through a bind mount, a name the program never
// made and with no marker above it: an output there is refused all the same.
// In a mount namespace of the child's own, over a private copy of the
// program's data folder.
TEST(OutputIdentityProgramTest, AnOutputIntoABindMountOfTheShippedDemoIsRefused) {
    enum Result { refused, no_namespace, rendered, written };
    velumo_test::TempDir home;
    const fs::path       data = fs::path(TARNWICK_PROGRAM).parent_path() / "data";
    const fs::path       copy = home.path() / "data";
    const fs::path       mount_point = home.path() / "bm";
    const fs::path       out  = mount_point / "new.wav";
    fs::create_directories(copy);
    fs::create_directories(mount_point);
    fs::copy(tone_project(), copy / "demo.tarnwick", fs::copy_options::recursive);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(copy.c_str(), data.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount((data / "demo.tarnwick").c_str(), mount_point.c_str(), nullptr, MS_BIND, nullptr) != 0)
            ::_exit(no_namespace);
        std::vector<std::string> args = render_of(tone_project(), home.path());
        args.insert(args.end(), {"--out", out.string()});
        const Streams run = run_with_pipes(args, home.path(), Console::apart);
        if (fs::exists(copy / "demo.tarnwick" / "new.wav")) ::_exit(written);
        const bool named = run.err.find("'--out' '" + out.string() + "' lies among what ships") != std::string::npos;
        ::_exit(run.status == 1 && named ? refused : rendered);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == no_namespace) GTEST_SKIP() << "no mount namespace of its own for the child";
    EXPECT_EQ(WEXITSTATUS(status), refused);
    EXPECT_EQ(velumo_test::read_file(copy / "demo.tarnwick" / "project.json"),
              velumo_test::read_file(tone_project() / "project.json"));
}

} // namespace output_identity_test
