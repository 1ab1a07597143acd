#pragma once
// Starts a child process for a test with its standard streams in files and a
// file-size limit of its own. The limit is set in this process around the
// spawn and put back right after, so the child inherits it; SIGXFSZ goes back
// to its default action in the child, so a write past the limit ends it the
// way it would end a user's run, whatever the test runner does with the
// signal. So do the stop signals and SIGPIPE, with no signal blocked: the child
// starts as from an interactive shell, also when the test runner runs under
// `nohup` or as a background job.
#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velumo_test {

struct ChildSetup {
    std::filesystem::path stdin_file;     // opened for reading; empty: inherited
    int    stdin_descriptor = -1;         // this process's, shared as the child's standard input (a socket's end)
    std::filesystem::path stdout_file;    // made or truncated; empty: inherited
    int    stdout_descriptor = -1;        // this process's, shared as the child's standard output (a socket's end)
    std::filesystem::path stderr_file;    // made or truncated; empty: inherited
    bool   append_output   = false;       // both files opened for appending, as `>>` and `2>>` open them
    bool   stderr_to_stdout = false;      // fd 2 a duplicate of fd 1, as `2>&1` makes it
    std::filesystem::path working_folder; // empty: this process's
    bool   search_path     = false;       // args[0] looked up on PATH
    rlim_t file_size_limit = RLIM_INFINITY; // bytes, the child's RLIMIT_FSIZE
};

// Starts `args` with the environment `env` ("NAME=value" entries). Descriptors
// without close-on-exec are inherited. The pid, or 0 when it could not start.
pid_t spawn_child(std::vector<std::string> args, std::vector<std::string> env, const ChildSetup& setup);

// This process's environment for a program run headless: without a display
// (DISPLAY, WAYLAND_DISPLAY) nor the variables named in `also_dropped`, then
// HOME set to `home`, SDL's audio driver to `audio_driver` and its video
// driver to `offscreen`, asked for by name (a program that finds no display
// and was not told a driver refuses to start invisible).
std::vector<std::string> headless_environment(const std::filesystem::path& home,
                                              const std::string&           audio_driver = "dummy",
                                              const std::vector<std::string>& also_dropped = {});

} // namespace velumo_test
